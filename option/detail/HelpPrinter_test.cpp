/*
 * Tests the help output end to end through a small parser with two command groups, a default
 * command and three options. It compares the general help, one command's help, and a help with
 * application texts against exact text. It also checks printWrapped on its own, with a table of
 * texts and line lengths.
 */
#include "option/detail/HelpPrinter.hpp"

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Parser.hpp"
#include "option/TypedOption.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace quelm::option {
namespace {

using Strings = std::vector<std::string>;

// Members are built in declaration order, so each group is declared before the commands that name
// it as owner, and set comes before its options.
struct HelpTable : Parser {
    HelpTable() {
        // The body runs after all members exist, so set can be made the default command and given
        // its texts here.
        setDefaultCommand(set);
        list.description("Show customized services list.");
        set.description("Set protocols and ciphers.").helpText("Runs when no command is named.");
        services.description("Process only selected services.").valueName("SERVICES");
        custom.description("Save per-service ciphers and protocols.");
        size.description("Specify dh parameters size.").valueName("SIZE").defaultValue(2048u);
    }

    // Captures what printHelp writes to std::cout by swapping its buffer and putting it back
    // afterwards.
    std::string help(const Command* command = nullptr) {
        std::ostringstream out;
        std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
        std::string program = "prog";
        // argv holds only the program name, which then appears after "Usage:".
        char* argv[] = {&program[0]};
        parse(1, argv); // takes the program name; runs the default command
        printHelp(command);
        std::cout.rdbuf(saved);
        return out.str();
    }

    CommandGroup show{CommandGroupProperty(&globalCommands(), "Show commands")};
    Command list{CommandProperty(&show, "show-custom", "l")};
    CommandGroup config{
        std::move(CommandGroupProperty(&globalCommands(), "Configure commands").canBeSpecifiedTogether(true))};
    Command set{
        std::move(CommandProperty(&config, "set", "a").executor([](const Command&, const Strings&) { return true; }))};
    TypedOption<Strings> services{std::move(TypedProperty<Strings>(&set, "services", "s").multitoken(true))};
    TypedOption<bool> custom{TypedProperty<bool>(&set, "custom", "C")};
    TypedOption<unsigned> size{TypedProperty<unsigned>(&set, "size")};
};

TEST(HelpPrinter, GeneralHelp) {
    HelpTable table;
    // The note names the default command because no application info, and so no footer, is set.
    EXPECT_EQ("\n"
              "Usage: prog --<COMMAND> [OPTIONS]...\n"
              "\n"
              "General options:\n"
              "  -h [ --help ]          Display this help and exit.\n"
              "\n"
              "Show commands:\n"
              "  -l [ --show-custom ]   Show customized services list.\n"
              "\n"
              "Configure commands (can be specified together):\n"
              "  -a [ --set ]           Set protocols and ciphers.\n"
              "\n"
              "If a command is not specified, the default command '--set' will be executed. To\n"
              "see the help, add '--set --help' to the command line.\n"
              "\n",
              table.help());
}

TEST(HelpPrinter, CommandHelp) {
    HelpTable table;
    // The usage names only the chosen command; an option without a letter shows its long name
    // alone, and its default value appears in parentheses.
    EXPECT_EQ("\n"
              "Usage: prog --set [OPTIONS]...\n"
              "\n"
              "General options:\n"
              "  -h [ --help ]              Display this help and exit.\n"
              "\n"
              "Set protocols and ciphers.\n"
              "\n"
              "Command options:\n"
              "  -s [ --services ] SERVICES Process only selected services.\n"
              "  -C [ --custom ]            Save per-service ciphers and protocols.\n"
              "  --size SIZE (=2048)        Specify dh parameters size.\n"
              "\n"
              "Runs when no command is named.\n"
              "\n",
              table.help(&table.set));
}

TEST(HelpPrinter, TextsOfTheIdentityReplaceTheNote) {
    HelpTable table;
    // The info's name replaces the program name in the usage line; the footer replaces the
    // default-command note, and FullHeader is absent because this help is not the full one.
    auto info = std::make_shared<ApplicationInfo>("tool");
    info->texts[ApplicationInfo::Header] = "Header.";
    info->texts[ApplicationInfo::FullHeader] = "Only in the full listing.";
    info->texts[ApplicationInfo::Footer] = "Footer.";
    table.setApplicationInfo(info);
    const std::string help = table.help();
    EXPECT_EQ(0u, help.find("\nUsage: tool --<COMMAND> [OPTIONS]...\n"));
    EXPECT_NE(std::string::npos, help.find("\nHeader.\n\nShow commands:"));
    EXPECT_NE(std::string::npos, help.find("\nFooter.\n\n"));
    EXPECT_EQ(std::string::npos, help.find("default command"));
    EXPECT_EQ(std::string::npos, help.find("full listing"));
}

// One printWrapped case: input, line length and exact output.
struct WrapRow {
    const char* text;
    unsigned lineLength;
    const char* expected;
};

class Wrapping : public ::testing::TestWithParam<WrapRow> {};

TEST_P(Wrapping, BreaksAtTheLastBlankThatFits) {
    const WrapRow& row = GetParam();
    std::ostringstream out;
    detail::printWrapped({"prog", row.lineLength, out}, row.text);
    EXPECT_EQ(row.expected, out.str());
}

// e.g. "aaa bbb" at 6: "bbb" would bring the line to 7, so it moves down; leading blanks are
// dropped, double inner blanks kept, and an over-long word stands alone.
INSTANTIATE_TEST_SUITE_P(Texts, Wrapping,
                         ::testing::Values(WrapRow{"one line", 80, "\none line\n"},
                                           WrapRow{"aaa bbb ccc", 7, "\naaa bbb\nccc\n"},
                                           WrapRow{"aaa bbb", 6, "\naaa\nbbb\n"}, WrapRow{"a\n\nb", 80, "\na\n\nb\n"},
                                           WrapRow{"text\n", 80, "\ntext\n\n"},
                                           WrapRow{"   leading", 80, "\nleading\n"}, WrapRow{"a  b", 80, "\na  b\n"},
                                           WrapRow{"x longerthanline y", 5, "\nx\nlongerthanline\ny\n"}));

} // namespace
} // namespace quelm::option
