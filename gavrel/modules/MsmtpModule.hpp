#pragma once

#include <string>

#include "gavrel/modules/FileModule.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"

/// The msmtp client: known, and installed when its configuration exists, but
/// none of its settings is managed yet, so its file is never touched.
class MsmtpModule : public FileModule {
public:
    static constexpr const char* kConfigPath = "/etc/msmtprc";

    MsmtpModule();
    explicit MsmtpModule(const std::string& path);
};

namespace msmtp {
Module& getModule();
RegistryEntry registryEntry();
} // namespace msmtp
