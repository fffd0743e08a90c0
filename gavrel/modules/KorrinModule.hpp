#pragma once

#include <memory>
#include <string>

#include "gavrel/modules/NginxModule.hpp"

/// The panel's own web server, configured in nginx syntax. Its service always
/// counts as installed.
class KorrinModule : public NginxSyntaxModule {
public:
    static constexpr const char* kConfigPath = "/etc/korrin/conf.d/ssl.conf";

    KorrinModule();
    KorrinModule(std::shared_ptr<quelm::process::Service> service, std::string path);
};

namespace korrin {
Module& getModule();
RegistryEntry registryEntry();
} // namespace korrin
