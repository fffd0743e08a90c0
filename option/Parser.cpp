/*
 * Implements the single program-wide parser. A file-local pointer makes one Parser reachable
 * through instance(), and a Context_ holds the built-in --help and --show-all-options options
 * together with every setting. parse turns argv into tokens and runs one ParsePass per pass while
 * the continue callback and mayContinue agree; each pass hands the tokens after a separator on to
 * the next. The setters only change Context_, which ParsePass, a friend, can reach.
 */
#include "option/Parser.hpp"

#include "option/Command.hpp"
#include "option/Errors.hpp"
#include "option/detail/HelpPrinter.hpp"
#include "option/detail/NameRules.hpp"
#include "option/detail/ParsePass.hpp"
#include "option/detail/ParserContext.hpp"

#include <algorithm>
#include <iostream>

namespace quelm::option {

namespace {

// Set by the constructor and cleared by the destructor of that same Parser.
Parser* instance_ = nullptr;

} // namespace

// Built only after instance_ is set, because these options join the general registry, whose clash
// test calls Parser::instance().
Parser::Context_::Context_(GlobalOptionMap& options)
    : help_(std::move(TypedProperty<bool>(&options, "help", "h").description("Display this help and exit."))),
      showAllOptions_(std::move(
          TypedProperty<bool>(&options, "show-all-options").description("Show all availale options.").hidden(true))) {}

bool Parser::Context_::mayProceed(Parser& parser) const {
    // Both are evaluated every time, so mayContinue runs even when the callback says no. An unset
    // callback counts as yes.
    const bool callback = !continueCallback_ || continueCallback_();
    const bool parserAgrees = parser.mayContinue();
    return callback && parserAgrees;
}

void Parser::Context_::printHelp(Parser& parser, const std::vector<Command*>& commands) {
    showAllOptions_.ensureUsable();
    // The full listing needs three things: show-all-options is visible (setShowAllOptions), it was
    // given a value in this pass, and that value is true.
    const bool full =
        !showAllOptions_.findNameStorage()->hidden && showAllOptions_.isAssigned() && showAllOptions_.value();
    detail::HelpSource source{{programName_, lineLength_, std::cout},
                              full,
                              defaultCommand_,
                              applicationInfo_.get(),
                              parser.globalOptions(),
                              parser.globalCommands()};
    detail::printHelp(source, commands);
}

Parser::Parser() {
    // A second live Parser is refused.
    if (instance_ != nullptr) throw WrongUsageError("Option parser is already initialized.");
    instance_ = this;
    try {
        context_ = std::make_unique<Context_>(globalOptions_);
    } catch (...) {
        // Clears the pointer so that a later Parser can still be built after a failed one.
        instance_ = nullptr;
        throw;
    }
}

Parser::~Parser() {
    // Clears instance_ only if it points here. It then destroys the built-in options before the
    // registries they belong to.
    if (instance_ == this) instance_ = nullptr;
    context_.reset();
}

bool Parser::mayContinue() { return true; }

void Parser::onSuccess(const std::vector<Command*>&) {}

void Parser::onError(const std::vector<Command*>&) {}

Parser& Parser::instance() {
    if (instance_ == nullptr) throw WrongUsageError("Option parser isn't initialized.");
    return *instance_;
}

void Parser::parse(int argc, char** argv) {
    // Rejects a line without a usable program name, including an empty argv[0].
    if (argc <= 0 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0')
        throw WrongUsageError("Empty command line.");
    Context_& context = *context_;
    const std::string program = argv[0];
    const std::shared_ptr<ApplicationInfo>& info = context.applicationInfo_;
    // The application's Name text, when present and non-empty, replaces argv[0] as the program
    // name used in help.
    context.programName_ =
        info && !info->texts[ApplicationInfo::Name].empty() ? info->texts[ApplicationInfo::Name] : program;
    std::vector<std::string> tokens;
    // Stops early at a null entry even if argc claims more.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) tokens.emplace_back(argv[i]);
    // With no words and no default command, the general help is printed in its short form and
    // nothing runs. With a default command, an empty line becomes a pass that runs it.
    if (tokens.empty() && context.defaultCommand_ == nullptr) {
        context.showAllOptions_.setValue(false);
        context.printHelp(*this, {});
        return;
    }
    // The program name is kept aside: only the tokens after it are searched
    // for separators and parsed.
    bool more = true;
    // takeNextPass runs before run and moves the words after the next command-line separator back
    // into tokens; more turns false once none are left. Example from the tests: "-l --" gives a
    // pass for -l, then an empty pass that runs the default command.
    while (more && context.mayProceed(*this)) {
        detail::ParsePass pass(*this, program, std::move(tokens));
        more = pass.takeNextPass(tokens);
        pass.run();
    }
}

void Parser::printHelp(const Command* command) {
    std::vector<Command*> commands;
    // The vector holds non-const pointers, hence the cast.
    if (command != nullptr) commands.push_back(const_cast<Command*>(command));
    context_->printHelp(*this, commands);
}

std::string Parser::checkLongName(const std::string& name) const { return detail::checkLongName(name); }

std::string Parser::checkShortName(char letter) const { return detail::checkShortName(letter); }

Parser& Parser::setDefaultCommand(Command& command) {
    context_->defaultCommand_ = &command;
    return *this;
}

Parser& Parser::resetDefaultCommand() {
    context_->defaultCommand_ = nullptr;
    return *this;
}

bool Parser::hasDefaultCommand() const { return context_->defaultCommand_ != nullptr; }

Command& Parser::defaultCommand() const {
    if (context_->defaultCommand_ == nullptr) throw WrongUsageError("Default command is not specified.");
    return *context_->defaultCommand_;
}

Command* Parser::findDefaultCommand() const { return context_->defaultCommand_; }

Parser& Parser::setPlainCommand(bool on) {
    context_->plainCommand_ = on;
    return *this;
}

bool Parser::isPlainCommand() const { return context_->plainCommand_; }

Parser& Parser::setLineLength(unsigned length) {
    // Example: 40 is raised to the library default of 80, while 120 stays 120.
    context_->lineLength_ = std::max(length, boost::program_options::options_description::m_default_line_length);
    return *this;
}

unsigned Parser::lineLength() const { return context_->lineLength_; }

Parser& Parser::setCommandLineSeparator(std::string separator) {
    // Empty text is refused here; resetCommandLineSeparator is the way to clear the separator.
    if (separator.empty()) throw WrongUsageError("Command line separator cannot be empty.");
    context_->commandLineSeparator_ = std::move(separator);
    return *this;
}

Parser& Parser::resetCommandLineSeparator() {
    context_->commandLineSeparator_.clear();
    return *this;
}

const std::string& Parser::commandLineSeparator() const { return context_->commandLineSeparator_; }

Parser& Parser::setExternalSeparator(std::string separator) {
    if (separator.empty()) throw WrongUsageError("Separator for external arguments cannot be empty.");
    context_->externalSeparator_ = std::move(separator);
    return *this;
}

Parser& Parser::resetExternalSeparator() {
    context_->externalSeparator_.clear();
    return *this;
}

const std::string& Parser::externalSeparator() const { return context_->externalSeparator_; }

Parser& Parser::setContinueCallback(std::function<bool()> callback) {
    context_->continueCallback_ = std::move(callback);
    return *this;
}

Parser& Parser::resetContinueCallback() {
    context_->continueCallback_ = nullptr;
    return *this;
}

bool Parser::hasContinueCallback() const { return static_cast<bool>(context_->continueCallback_); }

Parser& Parser::setApplicationInfo(std::shared_ptr<ApplicationInfo> info) {
    context_->applicationInfo_ = std::move(info);
    return *this;
}

Parser& Parser::setShowAllOptions(bool on) {
    // Only the hidden flag of the built-in option changes; printHelp and isShowAllOptions read it.
    context_->showAllOptions_.hidden(!on);
    return *this;
}

bool Parser::isShowAllOptions() const {
    const detail::NameStorage* names = context_->showAllOptions_.findNameStorage();
    return names != nullptr && !names->hidden;
}

} // namespace quelm::option
