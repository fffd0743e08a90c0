#pragma once

#include "option/ApplicationInfo.hpp"
#include "option/GlobalCommandMap.hpp"
#include "option/GlobalOptionMap.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quelm::option {

class Command;

namespace detail {
class ParsePass;
}

/// The one command-line parser of a program. It owns the general options
/// and the commands' registry, cuts a command line into passes and, in each,
/// selects, validates and runs the commands. A program derives its command
/// table from it.
class Parser {
public:
    Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    virtual ~Parser();

    /// Asked together with the continue callback before every pass and at
    /// fixed points of a pass; false stops what follows.
    virtual bool mayContinue();
    /// After the commands of a pass ran (or their help was printed).
    virtual void onSuccess(const std::vector<Command*>& selected);
    /// When an exception leaves a pass, before it travels on.
    virtual void onError(const std::vector<Command*>& selected);

    static Parser& instance();

    void parse(int argc, char** argv);
    /// The help of that command, or the general help.
    void printHelp(const Command* command = nullptr);

    std::string checkLongName(const std::string& name) const;
    std::string checkShortName(char letter) const;

    GlobalOptionMap& globalOptions() noexcept { return globalOptions_; }
    const GlobalOptionMap& globalOptions() const noexcept { return globalOptions_; }
    GlobalCommandMap& globalCommands() noexcept { return globalCommands_; }
    const GlobalCommandMap& globalCommands() const noexcept { return globalCommands_; }

    Parser& setDefaultCommand(Command& command);
    Parser& resetDefaultCommand();
    bool hasDefaultCommand() const;
    Command& defaultCommand() const;
    Command* findDefaultCommand() const;

    /// Lets a bare word name the command in place of a switch.
    Parser& setPlainCommand(bool on);
    bool isPlainCommand() const;

    /// Never below the library's default of 80.
    Parser& setLineLength(unsigned length);
    unsigned lineLength() const;

    /// The token that ends one pass and starts the next; none by default.
    Parser& setCommandLineSeparator(std::string separator);
    Parser& resetCommandLineSeparator();
    const std::string& commandLineSeparator() const;

    /// The token after which the rest of a pass are external arguments; "--" by default.
    Parser& setExternalSeparator(std::string separator);
    Parser& resetExternalSeparator();
    const std::string& externalSeparator() const;

    Parser& setContinueCallback(std::function<bool()> callback);
    Parser& resetContinueCallback();
    bool hasContinueCallback() const;

    Parser& setApplicationInfo(std::shared_ptr<ApplicationInfo> info);

    /// Makes the full listing available to "--help --show-all-options".
    Parser& setShowAllOptions(bool on);
    bool isShowAllOptions() const;

private:
    struct Context_;
    friend class detail::ParsePass;

    GlobalOptionMap globalOptions_;
    GlobalCommandMap globalCommands_;
    std::unique_ptr<Context_> context_;
};

} // namespace quelm::option
