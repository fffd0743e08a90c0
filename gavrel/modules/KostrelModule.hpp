#pragma once

#include <string>

#include "gavrel/modules/FileModule.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"

/// The panel installer's settings file in root's home directory, in shell
/// variable syntax (NAME=value).
class KostrelModule : public FileModule {
public:
    KostrelModule();
    /// Writes to `rcPath`; an empty path means there is no file to configure.
    explicit KostrelModule(std::string rcPath);

    bool onSetProtocol(const Protocol& protocol) override;
};

namespace kostrel {
/// The installer's settings file of `user`: ".kostrelrc" in the user's home
/// directory; empty when the user or the home directory is unknown.
std::string rcPath(const std::string& user);

Module& getModule();
RegistryEntry registryEntry();
} // namespace kostrel
