/*
 * Sorts and deduplicates the shared change list, reloads each listed service through its
 * registered module and records one result per name, then clears the list.
 */
#include "gavrel/modules/ReloadChangedServices.hpp"

#include <algorithm>

#include "gavrel/modules/ModuleRegistry.hpp"

std::vector<ReloadResult> reloadChangedServices(const std::function<void(const std::string& service)>& starting) {
    std::vector<std::string>& changed = changedServices();
    std::sort(changed.begin(), changed.end());
    // std::unique drops only adjacent repeats, so it needs the sort before it.
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    std::vector<ReloadResult> results;
    for (const std::string& name : changed) {
        if (starting) starting(name);
        results.push_back({name, getModule(name).reload(name)});
    }
    changed.clear();
    return results;
}
