/*
 * Keeps one process-wide pointer to the live GlobalManager. Construction claims it or throws,
 * destruction releases it, and instance() hands it out or throws while it is empty.
 */
#include "log/GlobalManager.hpp"

#include "log/LogError.hpp"

namespace quelm::log {

namespace {
GlobalManager* registered = nullptr;
} // namespace

GlobalManager::GlobalManager() {
    if (registered) throw LogError("Log manager is already initialized.");
    registered = this;
}

GlobalManager::~GlobalManager() {
    if (registered == this) registered = nullptr;
}

GlobalManager& GlobalManager::instance() {
    if (!registered) throw LogError("Log manager isn't initialized.");
    return *registered;
}

} // namespace quelm::log
