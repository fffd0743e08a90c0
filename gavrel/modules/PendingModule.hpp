#pragma once

#include <string>

#include "gavrel/modules/ModuleRegistry.hpp"

/// Temporary stand-in for the services whose modules are not written yet:
/// it reports its service as not installed, so no command reaches it.
namespace pending {

Module& getModule();
RegistryEntry registryEntry(const std::string& service);

} // namespace pending
