/*
 * Checks that options parsed through TypedSemantic behave as the library's steps require:
 * switches, multitoken values with and without a custom parser, fallback providers, undefined
 * values, the unsigned sign check, notifier and validator, and required options. Each test
 * declares its options on the fixture's command and runs store() once per simulated pass. It calls
 * endPass() between passes, so each pass starts from reset values.
 */
#include "option/detail/TypedSemantic.hpp"

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Parser.hpp"
#include "option/TypedOption.hpp"

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace po = boost::program_options;

namespace quelm::option {
namespace {

using Strings = std::vector<std::string>;

/// Parses a command's options the way a pass does, then ends the pass.
struct Semantics : ::testing::Test {
    // Members are built in order, and each takes the address of the one before, so this order must
    // stay.
    Parser parser;
    CommandGroup group{CommandGroupProperty(&parser.globalCommands(), "Commands")};
    Command command{CommandProperty(&group, "cmd", "")};

    void store(Strings tokens) {
        po::variables_map values;
        // The description is rebuilt on every call, so options declared after the fixture are
        // included. po::notify then runs each semantic's notify, which delivers the values to the
        // options.
        po::store(po::command_line_parser(tokens).options(*command.getDescription(80, true)).run(), values);
        po::notify(values);
    }
    // Clears the pass's values; a value set through setValue stays assigned, as the last test
    // relies on.
    void endPass() { command.resetValues(); }
};

TEST_F(Semantics, SwitchGivenAbsentAndRepeated) {
    TypedOption<bool> custom{TypedProperty<bool>(&command, "custom", "C")};
    store({"--custom"});
    EXPECT_TRUE(custom.value());
    EXPECT_TRUE(custom.isSpecified());
    endPass();
    store({});
    // An absent switch reads false and does not count as specified.
    EXPECT_FALSE(custom.value());
    EXPECT_FALSE(custom.isSpecified());
    endPass();
    // The long and the short name of the same option count as two occurrences of a single-value
    // option.
    EXPECT_THROW(store({"--custom", "-C"}), po::multiple_occurrences);
}

TEST_F(Semantics, MultitokenOccurrencesAccumulate) {
    int parsed = 0;
    // The builder's chaining setters return an lvalue reference, hence the move into the option.
    TypedOption<Strings> plain{std::move(TypedProperty<Strings>(&command, "plain", "p").multitoken(true))};
    TypedOption<Strings> own{std::move(TypedProperty<Strings>(&command, "own", "o")
                                           .multitoken(true)
                                           .parser([&](const NontypedOption&, Strings& value, const Strings& tokens) {
                                               ++parsed;
                                               value.push_back(std::to_string(tokens.size()));
                                           }))};
    // Traced: plain appends each occurrence's tokens (a b, then c), while own's parser sees 2
    // tokens, then 1, and appends those counts.
    store({"-p", "a", "b", "--plain", "c", "-o", "x", "y", "-o", "z"});
    EXPECT_EQ((Strings{"a", "b", "c"}), plain.value());
    EXPECT_EQ((Strings{"2", "1"}), own.value());
    EXPECT_EQ(2, parsed);
}

TEST_F(Semantics, ProviderRunsOnceAcrossPasses) {
    int calls = 0;
    TypedOption<Strings> services{std::move(TypedProperty<Strings>(&command, "services", "s")
                                                .valueName("SERVICES")
                                                .defaultValue([&](const NontypedOption&) {
                                                    ++calls;
                                                    return std::make_tuple(Strings{"all"}, std::string("D"));
                                                }))};
    // The value name and the provider's help text make up the rendered name.
    EXPECT_EQ("SERVICES (=D)", services.getOptionDescription()->semantic()->name());
    store({});
    EXPECT_EQ(Strings{"all"}, services.value());
    endPass();
    // After the pass is reset, the value is undefined until the next store.
    EXPECT_THROW(services.value(), WrongUsageError);
    store({});
    EXPECT_EQ(Strings{"all"}, services.value());
    // The provider's result from the first pass, or from name() above, is reused, so it ran once
    // in all.
    EXPECT_EQ(1, calls);
}

TEST_F(Semantics, AbsentWithoutDefaultStaysUndefined) {
    TypedOption<std::string> cert{TypedProperty<std::string>(&command, "cert", "z")};
    store({});
    try {
        cert.value();
        ADD_FAILURE() << "defined";
    } catch (const WrongUsageError& e) {
        // An option with neither default nor given value stays unset after notify, and value()
        // reports it by its long name.
        EXPECT_STREQ("The option '--cert' has an undefined value.", e.what());
    }
}

TEST_F(Semantics, NumbersAreCheckedBeforeConversion) {
    TypedOption<unsigned> size{TypedProperty<unsigned>(&command, "size", "S")};
    store({"--size", "4096"});
    EXPECT_EQ(4096u, size.value());
    // "x" fails the library's conversion; the other three are refused by the sign check before
    // conversion.
    for (const char* bad : {"x", "-1", " -5", "-0"}) {
        endPass();
        EXPECT_THROW(store({"--size", bad}), po::invalid_option_value) << bad;
    }
}

TEST_F(Semantics, NotifierRewritesAndValidatorRefuses) {
    TypedOption<std::string> name{std::move(TypedProperty<std::string>(&command, "name", "n")
                                                .notifier([](const NontypedOption&, std::string& v) { v += "!"; })
                                                .validator([](const NontypedOption&, const std::string& v) {
                                                    // Compares with "bad!" because the validator sees
                                                    // the notifier's rewrite of "bad".
                                                    if (v == "bad!") throw po::error("refused");
                                                    return true;
                                                }))};
    store({"-n", "ok"});
    EXPECT_EQ("ok!", name.value());
    endPass();
    EXPECT_THROW(store({"-n", "bad"}), po::error);
}

TEST_F(Semantics, AssignedRequiredOptionIsNotMissing) {
    TypedOption<std::string> cert{std::move(TypedProperty<std::string>(&command, "cert", "z").required(true))};
    // A required option given nowhere throws required_option at notify.
    EXPECT_THROW(store({}), po::required_option);
    endPass();
    // An assigned value makes is_required false, so the next pass no longer asks for the option.
    cert.setValue("carried");
    store({});
    EXPECT_EQ("carried", cert.value());
}

} // namespace
} // namespace quelm::option
