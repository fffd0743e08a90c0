#include "gavrel/ServicesOption.hpp"

#include <gmock/gmock.h>

#include "option/TypedOption.hpp"

using ::testing::ElementsAreArray;
using Strings = std::vector<std::string>;

namespace {

TEST(ServicesOption, ParserSplitsAtBlanksTabsAndColonsAndExtends) {
    const struct {
        Strings before;
        Strings tokens;
        Strings after;
    } cases[] = {
        {{}, {"nginx"}, {"nginx"}},
        {{}, {"apache nginx"}, {"apache", "nginx"}},
        {{}, {"\tapache\t\t:nginx: :korrin  "}, {"apache", "nginx", "korrin"}},
        {{}, {"a:b", "c d"}, {"a", "b", "c", "d"}},
        {{"x"}, {" :\t"}, {"x"}},
        {{"x"}, {"", "y"}, {"x", "y"}},
        {{}, {"HIGH:!aNULL"}, {"HIGH", "!aNULL"}},
    };
    quelm::option::TypedOption<Strings> option{quelm::option::TypedProperty<Strings>(nullptr, "services", "s")};
    for (const auto& c : cases) {
        Strings value = c.before;
        parseStringVector(option, value, c.tokens);
        EXPECT_THAT(value, ElementsAreArray(c.after));
    }
}

TEST(ServicesOption, DefaultIsEveryKnownService) {
    quelm::option::TypedOption<Strings> option{quelm::option::TypedProperty<Strings>(nullptr, "services", "s")};
    EXPECT_EQ(defaultServices(option),
              std::make_tuple(Strings{"apache", "courier", "courier-imap", "dovecot", "korrin", "kostrel", "msmtp",
                                      "nginx", "postfix", "proftpd", "qmail"},
                              std::string()));
}

} // namespace
