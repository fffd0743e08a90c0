#include "gavrel/settings/DhParams.hpp"

#include <cstdlib>
#include <filesystem>

#include <boost/algorithm/string/replace.hpp>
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

/// The verdict the tool must give: whether OpenSSL reads DH parameters from
/// the file.
bool opensslReads(const fs::path& file) {
    return std::system(("openssl dhparam -noout -in '" + file.string() + "' 2>/dev/null").c_str()) == 0;
}

TEST(HoldsDhParams, CountsAFileExactlyWhenOpensslReadsParametersFromIt) {
    const quelm::test::TempDir temp;
    // Small, so that it is made at once; the variants below derive from it.
    const fs::path fresh = temp.path("fresh.pem");
    ASSERT_EQ(std::system(("openssl dhparam -out '" + fresh.string() + "' 512 2>/dev/null").c_str()), 0);
    const std::string made = temp.read("fresh.pem");
    const std::size_t content = made.find('\n') + 1;
    const std::size_t end = made.find("-----END");
    ASSERT_EQ(made.substr(0, content), kBegin);
    const auto inserted = [&made](std::size_t at, const std::string& text) {
        return made.substr(0, at) + text + made.substr(at);
    };

    const struct {
        const char* name;
        std::string content;
        bool reads;
    } cases[] = {
        {"as openssl dhparam writes them", made, true},
        {"CRLF line ends", boost::algorithm::replace_all_copy(made, "\n", "\r\n"), true},
        {"a blank inside the base64", inserted(content + 10, " "), true},
        {"a tab inside the base64", inserted(content + 10, "\t"), true},
        {"a blank after the BEGIN line", inserted(content - 1, " "), true},
        {"a padding-only group", inserted(end, "====\n"), false},
        {"one character and padding", inserted(end, "x===\n"), false},
        // OpenSSL takes integers in more bytes than they need.
        {"an integer with a needless leading zero", kBegin + "MAgCAwAIAAIBAg==\n" + kEnd, true},
        {"as openssl writes the 2048-bit group", kBegin + kBody + kEnd, true},
        {"after a line of text", "DH PARAMETERS 2048\n" + kBegin + kBody + kEnd, true},
        {"a prime and generator of one byte each", kBegin + "MAYCAQcCAQI=\n" + kEnd, true},
        {"empty", "", false},
        {"no parameters", "OLD\n", false},
        {"cut before the end line", kBegin + kBody.substr(0, 130), false},
        {"a line of the content lost", kBegin + kBody.substr(65) + kEnd, false},
        {"cut inside a base64 group", kBegin + kBody.substr(0, kBody.size() - 4) + "\n" + kEnd, false},
        {"another kind of block", "-----BEGIN CERTIFICATE-----\n" + kBody + "-----END CERTIFICATE-----\n", false},
        {"one integer only", kBegin + "MAMCAQc=\n" + kEnd, false},
    };
    const fs::path file = temp.path("dhparams.pem");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quelm::test::writeFile(file, c.content);
        EXPECT_EQ(opensslReads(file), c.reads);
        EXPECT_EQ(holdsDhParams(file.string()), c.reads);
    }
    fs::remove(file);
    EXPECT_FALSE(holdsDhParams(file.string()));
    fs::create_directory(file);
    EXPECT_FALSE(holdsDhParams(file.string()));
}

} // namespace
