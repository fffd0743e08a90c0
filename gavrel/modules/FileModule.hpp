#pragma once

#include <string>

#include "gavrel/modules/ConfigFileModule.hpp"

/// Whether `path` names a regular file, symbolic links followed; false also
/// when its status cannot be read.
bool isRegularFile(const std::string& path) noexcept;

/// A module that writes one configuration file and controls no service, so a
/// change is never followed by a reload. Whether it counts as installed is
/// decided once, when it is built.
class FileModule : public ConfigFileModule {
public:
    bool isInstalled() override;

protected:
    FileModule(ConfigFile file, bool installed);

private:
    bool installed_;
};
