#include "gavrel/HestornShow.hpp"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* output;
    const char* protocols;
    const char* ciphers;
};

TEST(HestornShow, ValueIsTakenFromItsOwnLineOnly) {
    const Case cases[] = {
        {"ssl-protocols: TLSv1.1 TLSv1.2\nssl-ciphers: HIGH:!aNULL\n", "TLSv1.1 TLSv1.2", "HIGH:!aNULL"},
        {"x: 1\nssl-ciphers:\tHIGH \t\nssl-protocols: TLSv1.2", "TLSv1.2", "HIGH"},
        {"ssl-protocols: TLSv1\r\nssl-ciphers: HIGH\r\n", "TLSv1", "HIGH"},
        // an empty value does not take the next line
        {"ssl-ciphers:\nHIGH\nssl-protocols: \nTLSv1\n", "", ""},
        {"ssl-ciphers: \n\nssl-protocols:  TLSv1\n", " TLSv1", ""},
        // the key must start its line; the first line wins
        {" ssl-ciphers: LOW\nxssl-ciphers: MEDIUM\nssl-ciphers: HIGH\nssl-ciphers: NULL\n", "", "HIGH"},
        {"ssl-ciphersHIGH\nssl-protocols:TLSv1\n", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findShowValue(c.output, "ssl-protocols:"), c.protocols) << c.output;
        EXPECT_EQ(findShowValue(c.output, "ssl-ciphers:"), c.ciphers) << c.output;
    }
}

} // namespace
