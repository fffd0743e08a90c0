#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gavrel/modules/Module.hpp"

/// Service name -> factory of its module, in byte order of the names.
using ModuleRegistry = std::map<std::string, std::function<Module&()>>;
/// One (service name, factory) pair, as each module's unit provides it.
using RegistryEntry = ModuleRegistry::value_type;

/// The process-wide registry of every service the tool knows.
ModuleRegistry& moduleRegistry();

/// The module of a service name (exact, lower case). Throws
/// quelm::ApplicationError (exit code 1) for a name that is not a key.
Module& getModule(const std::string& name);

/// The other service names that lead to the same module as `name` (Courier
/// has two), in byte order; none for a name that is not a key. Builds no
/// module.
std::vector<std::string> otherNamesOfModule(const std::string& name);
