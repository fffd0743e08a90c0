#include "gavrel/settings/DhParams.hpp"

#include "files/RegularFile.hpp"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"
#include "tests/sandbox/Sandbox.hpp"

namespace fs = std::filesystem;

namespace {

TEST(DhParamsPath, NamesTheSizeInPlainDigits) {
    EXPECT_EQ(dhParamsPath(2048), "/usr/local/qlm/etc/dhparams2048.pem");
    EXPECT_EQ(dhParamsPath(4096), "/usr/local/qlm/etc/dhparams4096.pem");
}

/// The 2048-bit group of RFC 7919 as openssl writes it.
const std::string kBody = "MIIBCAKCAQEA//////////+t+FRYortKmq/cViAnPTzx2LnFg84tNpWp4TZBFGQz\n"
                          "+8yTnc4kmz75fS/jY2MMddj2gbICrsRhetPfHtXV/WVhJDP1H18GbtCFY2VVPe0a\n"
                          "87VXE15/V8k1mE8McODmi3fipona8+/och3xWKE2rec1MKzKT0g6eXq8CrGCsyT7\n"
                          "YdEIqUuyyOP7uWrat2DX9GgdT0Kj3jlN9K5W7edjcrsZCwenyO4KbXCeAvzhzffi\n"
                          "7MA0BM0oNC9hkXL+nOmFg/+OTxIy7vKBg8P+OxtMb61zO7X8vC7CIAXFjvGDfRaD\n"
                          "ssbzSibBsu/6iGtCOGEoXJf//////////wIBAg==\n";
const std::string kBegin = "-----BEGIN DH PARAMETERS-----\n";
const std::string kEnd = "-----END DH PARAMETERS-----\n";

/// The 1024-bit group of RFC 2409, generator 2.
const std::string k1024 = "MIGHAoGBAP//////////yQ/aoiFowjTExmKLgNwc0SkCTgiKZ8x0Agu+pjsTmyJR\n"
                          "Sgh5jjQE3e+VGbPNOkMbMCsKbfJfFDdP4TVtbVHCReSFtXZiXn7G9ExC6aY37WsL\n"
                          "/1y29Aa37e44a/taiZ+lrp8kEXxLH+ZJKGZR7OZTgf//////////AgEC\n";

/// 10,240-bit parameters, made at once: the modulus is all ones, no prime,
/// but they read as DH parameters of that size.
std::string params10240() {
    std::string body = "MIIFCAKCBQEA" + std::string(1704, '/') + "//8CAQI=";
    for (std::size_t at = 64; at < body.size(); at += 65) body.insert(at, "\n");
    return kBegin + body + "\n" + kEnd;
}

/// What openssl prints for `command`.
std::string opensslOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(("openssl " + command + " 2>/dev/null").c_str(), "r");
    for (int c; pipe && (c = std::fgetc(pipe)) != EOF;) out.push_back(static_cast<char>(c));
    if (pipe) ::pclose(pipe);
    return out;
}

TEST(HoldsDhParams, CountsAFileExactlyWhenItsParametersReadAndHaveTheSizeAsked) {
    const quelm::test::TempDir temp;
    const std::string good = kBegin + kBody + kEnd;
    const std::string small = opensslOutput("dhparam 512");
    ASSERT_NE(small.find(kBegin), std::string::npos);
    // Servers that ask for plain DH parameters refuse these, and openssl
    // dhparam never writes them.
    const std::string x942 = opensslOutput("genpkey -genparam -algorithm DHX -pkeyopt group:dh_2048_224");
    ASSERT_EQ(x942.rfind("-----BEGIN X9.42 DH PARAMETERS-----\n", 0), 0u);
    const std::string certificate =
        opensslOutput("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout /dev/null "
                      "-subj /CN=dh -days 2");
    ASSERT_EQ(certificate.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u);

    const struct {
        const char* name;
        std::string content;
        unsigned bits;
        bool holds;
    } cases[] = {
        {"of the size asked", good, 2048, true},
        {"after a line of text, as openssl may be told to write", "DH PARAMETERS 2048\n" + good, 2048, true},
        {"larger than asked", good, 1024, false},
        {"smaller than asked", good, 4096, false},
        {"1024 bits where 2048 are asked", kBegin + k1024 + kEnd, 2048, false},
        {"512 bits where 2048 are asked", small, 2048, false},
        {"X9.42 parameters of the size asked", x942, 2048, false},
        {"no parameters", "OLD\n", 2048, false},
        {"empty", "", 2048, false},
        {"more than 64 KiB", good + std::string(1 << 16, '#'), 2048, false},
        // Every DHE handshake fails with them ("modulus too large").
        {"over 10,000 bits, of the size asked", params10240(), 10240, false},
        // Postfix reads the first block only, and ignores the file.
        {"after a certificate", certificate + good, 2048, false},
        // ProFTPD reads every block and takes the one it likes best.
        {"followed by 1024-bit parameters", good + kBegin + k1024 + kEnd, 2048, false},
        {"followed by X9.42 parameters", good + x942, 2048, false},
        {"followed by a certificate", good + certificate, 2048, true},
        {"followed by a block that does not read", good + "-----BEGIN DH PARAMETERS-----\n!\n" + kEnd, 2048, false},
    };
    const fs::path file = temp.path("dhparams.pem");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quelm::test::writeFile(file, c.content);
        const quelm::files::RegularFile opened = quelm::files::openRegularFile(file.string(), false);
        ASSERT_TRUE(opened.opened());
        EXPECT_EQ(holdsDhParams(opened.fd.get(), c.bits), c.holds);
    }
}

} // namespace
