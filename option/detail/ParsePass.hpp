#pragma once

#include "option/Parser.hpp"

#include <boost/program_options/parsers.hpp>

#include <string>
#include <vector>

namespace quelm::option {

class Command;
class NontypedOption;

namespace detail {

/// One pass over the command line: the tokens up to the next separator,
/// parsed as a command line of their own.
class ParsePass {
public:
    /// Cuts the external arguments and the next pass off the tokens that
    /// follow the program name.
    ParsePass(Parser& parser, const std::string& programName, std::vector<std::string> tokens);

    /// Moves the tokens of the next pass out; false when no separator asked for one.
    bool takeNextPass(std::vector<std::string>& tokens);

    /// Runs the pass. Its values are reset on every way out; an exception
    /// first reaches the parser's error hook and then travels on unchanged.
    void run();

private:
    void runSteps();
    void selectPlain();
    void selectSwitches();
    bool parseCommandOptions();
    /// Runs the accepted commands; false when one of them ended the pass.
    bool execute();

    bool mayProceed() const;
    boost::program_options::parsed_options parseRest(const boost::program_options::options_description& description);
    /// Sends what a parse did not take to rest (unregistered options and the
    /// words after them) or to extra (stray words), which is refused.
    void distribute(const boost::program_options::parsed_options& parsed, bool keepLeadingWord = false);
    void reset();
    void resetQuietly() noexcept;

    Parser& parser_;
    Parser::Context_* context;
    GlobalOptionMap* globalOptions;
    GlobalCommandMap* globalCommands;
    std::vector<Command*> selected;
    std::vector<Command*> accepted;
    std::vector<NontypedOption*> givenOptions;
    std::vector<std::string> arguments;
    std::vector<std::string> rest;
    std::vector<std::string> external;
    std::vector<std::string> extra;
    int style;
    bool hasNextPass_ = false;
    std::vector<std::string> nextPass_;
};

} // namespace detail
} // namespace quelm::option
