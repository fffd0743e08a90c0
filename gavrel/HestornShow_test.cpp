#include "gavrel/HestornShow.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string output;
    std::string protocols;
    std::string ciphers;
};

const std::string kBlanks(30000, ' ');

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
        // only a line feed ends a line; other controls stay for the name check
        {"ssl-ciphers: HIGH\fevil\nssl-protocols: TLSv1\vx\n", "TLSv1\vx", "HIGH\fevil"},
        {"ssl-ciphers: HIGH\rLOW\r\nx\fssl-protocols: TLSv1\n", "", "HIGH\rLOW"},
        // long runs of blanks inside and after the value
        {"ssl-ciphers: HIGH" + kBlanks + "LOW\nssl-protocols: TLSv1" + kBlanks + "\n", "TLSv1",
         "HIGH" + kBlanks + "LOW"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findShowValue(c.output, "ssl-protocols:"), c.protocols) << c.output.substr(0, 80);
        EXPECT_EQ(findShowValue(c.output, "ssl-ciphers:"), c.ciphers) << c.output.substr(0, 80);
    }
}

} // namespace
