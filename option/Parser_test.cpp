/*
 * Runs whole command lines through a small command table. Each row's expected log of what
 * executed, and which hooks fired, is compared with the real one. For each executed command, Table
 * records its assigned options and external words, and the Parser hooks add "success" or "error".
 * The table rows cover default-command appending, conflicts, pass separators, help, bare words and
 * value parsing. The single tests cover executor answers, selectors, the continue callback,
 * throwing executors, external arguments, plain command words, a missing default and argv[0].
 */
#include "option/Parser.hpp"

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Errors.hpp"
#include "option/TypedOption.hpp"

#include <boost/algorithm/string/join.hpp>
#include <boost/core/demangle.hpp>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace quelm::option {
namespace {

using Strings = std::vector<std::string>;

/// The class of an error, without the wrapper that the library throws in.
std::string className(const std::exception& e) {
    // Example: boost::wrapexcept<boost::program_options::invalid_option_value> becomes
    // boost::program_options::invalid_option_value, since substr drops the prefix and the closing
    // '>'.
    std::string name = boost::core::demangle(typeid(e).name());
    const std::string wrapper = "boost::wrapexcept<";
    if (name.compare(0, wrapper.size(), wrapper) == 0)
        name = name.substr(wrapper.size(), name.size() - wrapper.size() - 1);
    return name;
}

/// A value as the log shows it.
std::string shown(const NontypedOption& option) {
    // Booleans print as 1 or 0.
    if (auto* o = dynamic_cast<const TypedOption<bool>*>(&option)) return o->value() ? "1" : "0";
    if (auto* o = dynamic_cast<const TypedOption<unsigned>*>(&option)) return std::to_string(o->value());
    if (auto* o = dynamic_cast<const TypedOption<std::string>*>(&option)) return o->value();
    // Any other type is taken as a list of strings, and the reference cast throws std::bad_cast if
    // it is not one. Lists are joined with commas, so the words a and b show as a,b.
    return boost::algorithm::join(dynamic_cast<const TypedOption<Strings>&>(option).value(), ",");
}

TypedProperty<Strings> listProperty(detail::OptionMap* owner, const char* name, const char* letter) {
    // multitoken lets one switch take several following words, as in "-s a b".
    return std::move(TypedProperty<Strings>(owner, name, letter).composing(true).multitoken(true));
}

/// A small command table whose handlers write what they see into a log:
/// "name(option=value ...)" per executed command, with the assigned options.
class Table : public Parser {
public:
    Table() {
        // Every command gets the same recording executor.
        for (Command* command : {&list, &set, &cert, &dh, &x}) {
            command->executor([this](const Command& c, const Strings& external) { return record(c, external); });
        }
        // These defaults appear in the log even when not given: services=all for set and size=2048
        // for strong-dh.
        services.defaultValue(Strings{"all"});
        size.defaultValue(2048u);
        // set becomes the default command. The rows show it appended to accepted lines whose group
        // can combine commands, but not after list.
        setDefaultCommand(set);
        // With "--" as the pass separator and the external separator cleared, "--" only splits
        // passes in the table rows.
        setCommandLineSeparator("--");
        resetExternalSeparator();
    }

    void onSuccess(const std::vector<Command*>&) override { log.push_back("success"); }
    void onError(const std::vector<Command*>&) override { log.push_back("error"); }

    bool record(const Command& command, const Strings& external) {
        Strings values;
        // Only options assigned in this pass are logged, in the order command.options() gives
        // them.
        for (const NontypedOption* option : command.options()) {
            if (option->isAssigned()) values.push_back(option->findNameStorage()->longName + "=" + shown(*option));
        }
        for (const std::string& word : external) values.push_back("+" + word);
        // Example: set with --custom logs "--set(services=all custom=1)"; the letter-only command
        // logs as "-x()".
        log.push_back(detail::commandSwitchName(command) + "(" + boost::algorithm::join(values, " ") + ")");
        // A false answer ends the pass early, as ExecutorAnsweringFalseEndsThePass shows.
        return executorAnswer;
    }

    void run(Strings args) {
        // The program name is prepended, so rows list only the words after it.
        args.insert(args.begin(), "prog");
        std::vector<char*> argv;
        // The pointers point into args, which lives until parse returns.
        for (std::string& arg : args) argv.push_back(&arg[0]);
        parse(static_cast<int>(argv.size()), argv.data());
    }

    Strings log;
    bool executorAnswer = true;

    // Built after the Parser base, so globalCommands() is ready; each option is declared after its
    // command.
    CommandGroup show{CommandGroupProperty(&globalCommands(), "Show commands")};
    Command list{CommandProperty(&show, "list", "l")};
    TypedOption<Strings> listServices{listProperty(&list, "services", "s")};

    CommandGroup config{
        std::move(CommandGroupProperty(&globalCommands(), "Configure commands").canBeSpecifiedTogether(true))};
    Command set{CommandProperty(&config, "set", "a")};
    TypedOption<Strings> services{listProperty(&set, "services", "s")};
    TypedOption<bool> custom{TypedProperty<bool>(&set, "custom", "C")};
    Command cert{CommandProperty(&config, "certificate", "t")};
    TypedOption<Strings> certServices{listProperty(&cert, "services", "s")};
    // Defaults to empty text, which the log shows as "cert=".
    TypedOption<std::string> file{std::move(TypedProperty<std::string>(&cert, "cert", "z").defaultValue(""))};
    Command dh{CommandProperty(&config, "strong-dh", "D")};
    TypedOption<bool> regenerate{TypedProperty<bool>(&dh, "regenerate", "G")};
    TypedOption<unsigned> size{TypedProperty<unsigned>(&dh, "size", "S")};
    // A letter-only command with an empty long name.
    Command x{CommandProperty(&config, "", "x")};
};

struct Row {
    const char* name;
    Strings args;
    Strings log;            ///< what ran, when the line is accepted
    std::string error = {}; ///< else the error class and its message
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

class ParserTable : public ::testing::TestWithParam<Row> {};

TEST_P(ParserTable, RunsOrRefusesTheCommandLine) {
    const Row& row = GetParam();
    Table table;
    std::ostringstream help;
    // std::cout is redirected so that printed help stays out of the test output; it is restored
    // before the checks.
    std::streambuf* saved = std::cout.rdbuf(help.rdbuf());
    std::string error;
    try {
        table.run(row.args);
    } catch (const boost::program_options::error& e) {
        error = className(e) + ": " + e.what();
    }
    std::cout.rdbuf(saved);
    EXPECT_EQ(row.error, error);
    EXPECT_EQ(row.log, table.log);
}

// The log line of set when neither of its options is given. The rows also show named commands
// logged in name order before the appended default (certificate before strong-dh), and values
// given after -t carrying over to set.
const char* const kSetDefaults = "--set(services=all custom=0)";

INSTANTIATE_TEST_SUITE_P(
    Lines, ParserTable,
    ::testing::Values(
        Row{"nothing_runs_the_default", {}, {kSetDefaults, "success"}},
        Row{"option_of_the_default", {"-s", "a", "b", "--custom"}, {"--set(services=a,b custom=1)", "success"}},
        Row{"default_appended_after_named_in_name_order",
            {"--strong-dh", "--certificate", "-z", "f"},
            {"--certificate(cert=f)", "--strong-dh(regenerate=0 size=2048)", kSetDefaults, "success"}},
        Row{"not_appended_to_a_group_that_cannot_combine", {"-l"}, {"--list()", "success"}},
        Row{"conflict_names_later_command_first",
            {"--set", "--list"},
            {"error"},
            "quelm::option::CommandConflictError: The commands '--set' and '--list' cannot be specified together."},
        Row{"named_twice",
            {"--set", "-a"},
            {"error"},
            "quelm::option::CommandMultipleError: The command 'set' cannot be specified more than once."},
        Row{"separator_in_the_middle",
            {"-D", "--", "-l"},
            {"--strong-dh(regenerate=0 size=2048)", kSetDefaults, "success", "--list()", "success"}},
        Row{"trailing_separator", {"-l", "--"}, {"--list()", "success", kSetDefaults, "success"}},
        Row{"leading_separator", {"--", "-l"}, {kSetDefaults, "success", "--list()", "success"}},
        Row{"values_reset_between_passes",
            {"--custom", "--", "--set"},
            {"--set(services=all custom=1)", "success", kSetDefaults, "success"}},
        Row{"help_without_command_runs_nothing", {"--help"}, {}},
        Row{"help_with_command_runs_nothing_but_succeeds", {"-h", "-l"}, {"success"}},
        Row{"show_all_options_needs_help",
            {"--show-all-options"},
            {"error"},
            "quelm::option::OptionDependenceError: The option '--show-all-options' requires the option '--help' to be "
            "specified."},
        Row{"show_all_options_with_help", {"--show-all-options", "-h"}, {}},
        Row{"bare_word",
            {"word"},
            {"error"},
            "quelm::option::UnknownArgumentError: Unrecognised arguments: prog word."},
        Row{"bare_word_after_a_switch",
            {"-l", "word"},
            {"error"},
            "quelm::option::UnknownArgumentError: Unrecognised arguments: prog word."},
        Row{"leftover_option",
            {"-l", "--cert", "f"},
            {"error"},
            "quelm::option::UnknownArgumentError: Unrecognised arguments: prog --cert f."},
        Row{"unregistered_option_left_over",
            {"--unknown"},
            {"error"},
            "quelm::option::UnknownArgumentError: Unrecognised arguments: prog --unknown."},
        Row{"carry_over_to_a_later_command",
            {"-t", "-s", "b", "a"},
            {"--certificate(services=b,a cert=)", "--set(services=b,a custom=0)", "success"}},
        Row{"letter_only_command", {"-x"}, {"-x()", kSetDefaults, "success"}},
        Row{"grouped_letter_after_a_switch_goes_to_its_command",
            {"-DG"},
            {"--strong-dh(regenerate=1 size=2048)", kSetDefaults, "success"}},
        Row{"grouped_letter_with_a_value", {"-ls", "k"}, {"--list(services=k)", "success"}},
        Row{"grouped_help_letter", {"-hl"}, {"success"}},
        Row{"negative_unsigned",
            {"-D", "--size", "-1"},
            {"error"},
            "boost::program_options::invalid_option_value: the argument ('-1') for option '--size' is invalid"},
        Row{"unsigned_value", {"-D", "--size=4096"}, {"--strong-dh(regenerate=0 size=4096)", kSetDefaults, "success"}},
        Row{"unsigned_not_a_number",
            {"-D", "-S", "x"},
            {"error"},
            "boost::program_options::invalid_option_value: the argument ('x') for option '--size' is invalid"}));

/// Runs a line on a table that a test has set up, with the help silenced.
void runQuietly(Table& table, const Strings& args) {
    std::ostringstream help;
    // std::cout is restored before rethrowing, so a failing line does not leave it redirected.
    std::streambuf* saved = std::cout.rdbuf(help.rdbuf());
    try {
        table.run(args);
    } catch (...) {
        std::cout.rdbuf(saved);
        throw;
    }
    std::cout.rdbuf(saved);
}

// With every executor answering false, strong-dh ends the first pass: the default set does not run
// and no success is logged. The second pass still runs list.
TEST(Parser, ExecutorAnsweringFalseEndsThePass) {
    Table table;
    table.executorAnswer = false;
    runQuietly(table, {"-D", "--", "-l"});
    EXPECT_EQ((Strings{"--strong-dh(regenerate=0 size=2048)", "--list()"}), table.log);
}

// A selector answering false skips strong-dh, but its resetter still runs and set still runs as
// the default.
TEST(Parser, RefusedCommandIsSkippedButReset) {
    Table table;
    bool reset = false;
    table.dh.selector([](const Command&, const Strings&, const Strings&) { return false; });
    table.dh.resetter([&](const Command&) { reset = true; });
    runQuietly(table, {"-D", "--size", "5"});
    EXPECT_EQ((Strings{kSetDefaults, "success"}), table.log);
    EXPECT_TRUE(reset);
}

TEST(Parser, ContinueTurningFalseFinishesThePassWithoutSuccess) {
    Table table;
    // The callback turns false once anything is logged. The first pass still finishes with set,
    // but without success, and the second pass never starts.
    table.setContinueCallback([&] { return table.log.empty(); });
    runQuietly(table, {"-D", "--", "-l"});
    EXPECT_EQ((Strings{"--strong-dh(regenerate=0 size=2048)", kSetDefaults}), table.log);
}

TEST(Parser, ThrowingExecutorReachesErrorHookAndValuesAreReset) {
    Table table;
    table.set.executor([](const Command&, const Strings&) -> bool { throw std::runtime_error("broken"); });
    // The exception reaches onError and leaves parse before the second pass. The assigned values
    // are cleared on the way.
    EXPECT_THROW(runQuietly(table, {"--custom", "--", "-l"}), std::runtime_error);
    EXPECT_EQ((Strings{"error"}), table.log);
    EXPECT_FALSE(table.custom.isAssigned());
    EXPECT_FALSE(table.size.isAssigned());
}

TEST(Parser, ExternalArguments) {
    Table table;
    table.list.acceptsExternalArguments(true);
    // With "--" as the external separator and "++" as the pass separator, words after "--" reach
    // list as external arguments and "++" starts a second pass.
    table.setExternalSeparator("--").setCommandLineSeparator("++");
    runQuietly(table, {"-l", "--", "a", "++", "-l"});
    EXPECT_EQ((Strings{"--list(+a)", "success", "--list()", "success"}), table.log);
    // set does not accept external arguments, so the same shape is refused for it.
    EXPECT_THROW(runQuietly(table, {"--set", "--", "a"}), UnknownArgumentError);
}

TEST(Parser, PlainCommandWord) {
    Table table;
    // A bare word then names the command; without this setting the table's bare_word row is
    // refused.
    table.setPlainCommand(true);
    runQuietly(table, {"list", "-s", "a"});
    EXPECT_EQ((Strings{"--list(services=a)", "success"}), table.log);
}

TEST(Parser, WithoutDefaultCommand) {
    Table table;
    table.resetDefaultCommand();
    std::ostringstream help;
    std::streambuf* saved = std::cout.rdbuf(help.rdbuf());
    // No words and no default command: the help is printed, starting with a blank line and then
    // the usage line, and nothing runs.
    table.run({});
    std::cout.rdbuf(saved);
    EXPECT_EQ(0u, help.str().find("\nUsage: prog --<COMMAND> [OPTIONS]...\n"));
    EXPECT_TRUE(table.log.empty());
    try {
        runQuietly(table, {"--unknown"});
        ADD_FAILURE() << "accepted";
    } catch (const UnknownCommandError& e) {
        EXPECT_STREQ("Unrecognised command '--unknown'.", e.what());
    }
    try {
        // Unlike an empty line, "--" is a token, so it goes through the passes, and an empty pass
        // without a default command fails.
        runQuietly(table, {"--"});
        ADD_FAILURE() << "accepted";
    } catch (const NoCommandError& e) {
        EXPECT_STREQ("Command is not specified.", e.what());
    }
}

TEST(Parser, ProgramNameIsNeverParsedNorSplit) {
    // Each program name looks like a separator or a switch, yet only "-l" may be parsed.
    for (std::string program : {"--", "-l", "--set"}) {
        Table table;
        std::string arg = "-l";
        char* argv[] = {&program[0], &arg[0]};
        // parse is called directly so that argv[0] is exactly the program text.
        table.parse(2, argv);
        EXPECT_EQ((Strings{"--list()", "success"}), table.log) << program;
    }
}

} // namespace
} // namespace quelm::option
