#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "files/TempFile.hpp"
#include "tests/support/TempDir.hpp"

namespace quelm::test {

constexpr const char* kGivenCertificate = "CERT\nKEY\n";

/// A certificate with its key written into `dir`, in a holder that leaves the
/// file where it is.
inline quelm::files::TempFilePtr givenCertificate(const quelm::test::TempDir& dir) {
    const std::string path = dir.path("given.pem").string();
    std::ofstream(path) << kGivenCertificate;
    return quelm::files::TempFilePtr(new std::string(path), [](std::string* p) { delete p; });
}

/// Expects `path` to be a copy of the given certificate that only root reads.
inline void expectPrivateCopy(const std::string& path) {
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kGivenCertificate) << path;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
    EXPECT_EQ(st.st_uid, 0u) << path;
    EXPECT_EQ(st.st_gid, 0u) << path;
}

} // namespace quelm::test
