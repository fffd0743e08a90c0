#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace quelm::test {

/// A fresh directory for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        std::string templ = ::testing::TempDir() + "quelm-log.XXXXXX";
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = templ;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    /// Runs bash `script` (no single quotes in it) in the directory; whether
    /// it succeeded.
    bool shell(const std::string& script) const {
        const std::string command = "cd '" + dir_.string() + "' && bash -euc '" + script + "'";
        return std::system(command.c_str()) == 0;
    }

    /// The whole content of a file in the directory; empty when it is missing.
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path dir_;
};

} // namespace quelm::test
