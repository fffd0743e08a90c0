#pragma once

#include <functional>
#include <string>
#include <vector>

/// How the reload of one service ended.
struct ReloadResult {
    std::string service;
    /// False when it failed; its module has reported the failure.
    bool ok;
};

/// Commits and reloads each service of the change list once, in byte order
/// of the names, then empties the list. A failure is reported by its module
/// and the other services go on. `starting`, when given, runs before each.
std::vector<ReloadResult> reloadChangedServices(const std::function<void(const std::string& service)>& starting = {});
