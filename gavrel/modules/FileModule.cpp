/*
 * Supplies a regular-file test that never throws, and a base for modules that only write a file,
 * built with no service and a fixed installed flag.
 */
#include "gavrel/modules/FileModule.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

bool isRegularFile(const std::string& path) noexcept {
    std::error_code ec;
    // This error_code overload turns an unreadable status into false instead of an exception.
    return std::filesystem::is_regular_file(path, ec);
}

FileModule::FileModule(ConfigFile file, bool installed)
    : ConfigFileModule(nullptr, std::move(file)), installed_(installed) {}

bool FileModule::isInstalled() { return installed_; }
