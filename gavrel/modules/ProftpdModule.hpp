#pragma once

#include <string>

#include "gavrel/modules/FileModule.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"

/// ProFTPD: mod_tls directives in their own file, appended inside a
/// <Global><IfModule mod_tls.c> block. The FTP server is not reloaded.
class ProftpdModule : public FileModule {
public:
    static constexpr const char* kMainConfigPath = "/etc/proftpd.conf";
    static constexpr const char* kConfigPath = "/etc/proftpd.d/ssl.conf";

    ProftpdModule();
    /// Installed when `mainConfig` is a regular file; writes to `path`.
    ProftpdModule(const std::string& mainConfig, std::string path);

    bool onSetProtocol(const Protocol& protocol) override;
    /// True: the parameter file may have been regenerated under the same path.
    bool onSetDhParam(unsigned size) override;
};

namespace proftpd {
Module& getModule();
RegistryEntry registryEntry();
} // namespace proftpd
