/*
 * Holds the one process-wide application object. Its constructor registers the global --verbose
 * option with the option parser, installs a continue callback that stops later passes once the
 * exit code is nonzero, and sets up the log that environment variables switch on. Verbosity
 * strings from the command line and from the environment both go through parseVerbosity, which
 * turns numbers, runs of v and level names into a severity. run() parses and executes the command
 * line, maps each failure family to an exit code with one ERROR record, and returns the exit code
 * the run ended with. Only one application may exist at a time, and it needs the option parser and
 * the log manager to exist first.
 */
#include "app/Application.hpp"

#include "app/detail/ApplicationContext.hpp"
#include "log/GlobalManager.hpp"
#include "log/LogError.hpp"
#include "log/Logger.hpp"
#include "option/Parser.hpp"
#include "option/TypedOption.hpp"
#include "process/ExitCodeError.hpp"
#include "process/ServiceError.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/join.hpp>
#include <boost/format.hpp>
#include <boost/process/exception.hpp>
#include <boost/program_options/errors.hpp>

namespace quelm {

namespace {

using Strings = std::vector<std::string>;

// The constructor sets this before the context is built and clears it again if building fails. The
// destructor of that same object also clears it. instance() throws while it is null.
Application* theApplication = nullptr;

const char* const kDefaultCommandsDir = "/usr/local/qlm/admin/sbin/pennick";

// Casting to unsigned char keeps std::isdigit defined for bytes above 127. An empty string also
// returns true, so callers must rule that case out first, as parseVerbosity does.
bool isDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

} // namespace

// Registers --verbose with the default level's name as its default and a notifier. Each parse pass
// that is given or defaults the option therefore resets the global level through notifyVerbosity.
Application::Ctx_::Ctx_(const std::string& name)
    : info_(std::make_shared<option::ApplicationInfo>()),
      verbose_(std::move(option::TypedProperty<Strings>(&option::Parser::instance().globalOptions(), "verbose", "v")
                             .description("Increase verbosity (can be repeated multiple times).")
                             .valueName(" ")
                             .multitoken(true)
                             .zeroTokens(true)
                             .defaultValue(Strings{log::toString(defaultLevel_)})
                             .notifier([this](const option::NontypedOption& option, Strings& values) {
                                 notifyVerbosity(option, values);
                             }))) {
    info_->texts[option::ApplicationInfo::Name] = name;
    option::Parser& parser = option::Parser::instance();
    parser.setApplicationInfo(info_);
    // A failure recorded in one pass or command stops the ones after it.
    parser.setContinueCallback([this] { return exitCode_ == 0; });
    // If setting up the environment log throws, the destructor never runs, so the callback
    // installed above has to be removed here. The members already built are destroyed as the
    // exception leaves.
    try {
        level_ = defaultLevel_;
        log::GlobalManager::instance().setLevel(level_);
        logManager_ = setupLogFromEnv(name);
    } catch (...) {
        parser.resetContinueCallback();
        throw;
    }
}

Application::Ctx_::~Ctx_() {
    // The parser outlives the application; its callback must not outlive us.
    try {
        // Exceptions are swallowed because one leaving a destructor would call std::terminate.
        option::Parser::instance().resetContinueCallback();
    } catch (...) {}
}

// Rejects anything parseVerbosity refuses, such as the two tokens of --verbose a b, with a
// program_options error. run() reports that as a command-line failure with exit code 2, and the
// global level stays as it was.
void Application::Ctx_::notifyVerbosity(const option::NontypedOption& option, const Strings& values) {
    const auto parsed = parseVerbosity(values, verboseBase_);
    if (!parsed.first)
        throw boost::program_options::error(
            (boost::format("The argument ('%1%') for the option '%2%' is invalid. Valid values: "
                           "fatal|error|warning|info_|debug|trace|<number>|v...") %
             boost::algorithm::join(values, " ") % option::detail::optionSwitchName(option))
                .str());
    level_ = parsed.second;
    log::GlobalManager::instance().setLevel(level_);
}

// Both checks run before the parser or the log is touched, so an empty name fails even when
// neither exists. The pointer is claimed before the context is built and given back if building
// throws, so instance() never sees a half-made object.
Application::Application(std::string name) {
    if (name.empty()) throw ApplicationError("Application name should be specified.", 1);
    if (theApplication != nullptr) throw ApplicationError("Application is already initialized.", 1);
    theApplication = this;
    try {
        ctx_ = std::make_unique<Ctx_>(name);
    } catch (...) {
        theApplication = nullptr;
        throw;
    }
    // Makes this object the current ExitCodeSink, through which code below the application reports
    // exit codes.
    makeCurrent();
}

Application::~Application() {
    // Only the registered object clears the pointer.
    if (theApplication == this) theApplication = nullptr;
}

Application& Application::instance() {
    if (theApplication == nullptr) throw ApplicationError("Application isn't initialized.", 1);
    return *theApplication;
}

// The last code set wins, even a lower one, as with 3 followed by 1. Replacing an earlier nonzero
// code writes a TRACE record naming both codes and the reason. Any nonzero code makes the continue
// callback stop later passes.
void Application::setExitCode(int code, const std::string& reason) {
    if (ctx_->exitCode_ != 0)
        BOOST_LOG_SEV(log::logger(), log::TRACE)
            << "exit_code " << ctx_->exitCode_ << " is changed to " << code << ". Reason: '" << reason << "'.";
    ctx_->exitCode_ = code;
}

void Application::setExitCode(const std::string& reason) { setExitCode(1, reason); }

Application& Application::setExternalCommandsDir(std::string dir) {
    // An empty dir selects the built-in default. A directory that does not exist loads no commands
    // rather than throwing.
    ctx_->extCommandsDir_ = dir.empty() ? kDefaultCommandsDir : std::move(dir);
    ctx_->extCommands_.load(ctx_->extCommandsDir_);
    return *this;
}

const std::string& Application::externalCommandsDir() const { return ctx_->extCommandsDir_; }

bool Application::hasExternalCommands() const { return ctx_->extCommands_.count() != 0; }

// The level also becomes the --verbose default, so help shows it, for example as (=ERROR). Each
// pass without the switch then returns the global level to it.
Application& Application::setLogLevel(log::SeverityLevel level) {
    ctx_->defaultLevel_ = level;
    ctx_->verbose_.defaultValue(Strings{log::toString(level)});
    ctx_->level_ = level;
    log::GlobalManager::instance().setLevel(level);
    return *this;
}

log::SeverityLevel Application::logLevel() const { return ctx_->defaultLevel_; }

// The base applies to an empty --verbose value and is where a run of v's starts counting. Numeric
// values ignore it and count down from FATAL.
Application& Application::setVerboseBase(log::SeverityLevel level) {
    ctx_->verboseBase_ = level;
    return *this;
}

log::SeverityLevel Application::verboseBase() const { return ctx_->verboseBase_; }

const std::shared_ptr<option::ApplicationInfo>& Application::info() const { return ctx_->info_; }

void Application::setInfoString(unsigned index, std::string text) {
    // The name (text 0) is fixed when the application is built.
    if (index == option::ApplicationInfo::Name || index >= option::ApplicationInfo::TextCount)
        throw std::out_of_range("application text index");
    ctx_->info_->texts[index] = std::move(text);
}

const std::string& Application::infoString(unsigned index) const { return ctx_->info_->texts.at(index); }

bool Application::hasInfoString(unsigned index) const { return !infoString(index).empty(); }

// Traced cases: {} and {""} give the base, and {"a","b"} is refused. "0" gives UNKNOWN, which
// silences the log. "2" is two steps below FATAL, giving WARNING whatever the base, and "6" stops
// at TRACE. "dEbUg" becomes DEBUG by name. "01" and "-1" pass neither the digit test nor the v
// test, and the name lookup refuses them.
std::pair<bool, log::SeverityLevel> Application::parseVerbosity(const Strings& values, log::SeverityLevel base) {
    if (values.size() > 1) return {false, log::UNKNOWN};
    if (values.empty() || values.front().empty()) return {true, base};
    const std::string& value = values.front();
    if (value == "0") return {true, log::UNKNOWN};
    if (value.front() != '0' && isDigits(value)) {
        // Five steps already reach the bottom; longer numbers need no converting.
        const unsigned steps = value.size() > 2 ? 99u : static_cast<unsigned>(std::stoul(value));
        return {true, log::lowerLevel(steps, log::FATAL)};
    }
    // Upper-casing makes v and V count alike and lets level names match in any case.
    const std::string upper = boost::algorithm::to_upper_copy(value);
    if (upper.find_first_not_of('V') == std::string::npos)
        return {true, log::lowerLevel(static_cast<unsigned>(upper.size()), base)};
    // Anything else must be a level name, and an UNKNOWN result from toLevel marks the value as
    // refused.
    const log::SeverityLevel level = log::toLevel(upper);
    return {level != log::UNKNOWN, level};
}

namespace {

/// Records the failure that ended a run.
void fail(Application& app, int code, const std::string& reason, const std::string& message) {
    // The exit code is set before the record is written, so a TRACE about a replaced code comes
    // out ahead of the ERROR.
    app.setExitCode(code, reason);
    BOOST_LOG_SEV(log::logger(), log::ERROR) << message;
}

} // namespace

// The catch order matters: each specific family must come before std::exception, from which the
// program_options and process errors also derive. A run without exceptions still returns any
// nonzero code set during a pass.
int Application::run(int argc, char** argv) {
    try {
        option::Parser::instance().parse(argc, argv);
    } catch (const boost::program_options::error& e) {
        // Exit code 2, with a hint that names the application, for example "Run demo --help to
        // view help."
        fail(*this, 2, "Fail to parse command line.",
             std::string(e.what()) + "\nRun " + ctx_->info_->texts[option::ApplicationInfo::Name] +
                 " --help to view help.");
    } catch (const boost::process::process_error& e) {
        fail(*this, 3, e.what(), e.what());
    } catch (const process::ServiceError& e) {
        fail(*this, 3, e.what(), e.what());
    } catch (const process::ExitCodeError& e) {
        fail(*this, e.exitCode(), e.what(), e.what());
    } catch (const log::LogError& e) {
        fail(*this, 4, e.what(), e.what());
    } catch (const ApplicationError& e) {
        fail(*this, e.exitCode(), e.what(), e.what());
    } catch (const std::exception& e) {
        // Nothing else may end the program abnormally.
        fail(*this, 1, e.what(), e.what());
    } catch (...) {
        fail(*this, 1, "Unknown error.", "Unknown error.");
    }
    // This record is written on every path, after any failure record.
    BOOST_LOG_SEV(log::logger(), log::TRACE) << "Done application.";
    return ctx_->exitCode_;
}

} // namespace quelm
