/*
 * Turns the programs of one directory into commands of the global command map. load runs each
 * entry through CommandInfo's three checks. An entry whose names match an existing command takes
 * that command over, and a Replaced record keeps the command's old selector. Any other accepted
 * entry becomes a new command in a group made on first need. Every selector installed runs the
 * checked program with the tokens of its pass and turns a nonzero status into the application's
 * exit code. Tear-down restores the old selectors first, then drops the added commands, then their
 * group.
 */
#include "app/detail/ExternalCommandStorage.hpp"

#include "app/Application.hpp"
#include "app/detail/CommandInfo.hpp"
#include "log/Logger.hpp"
#include "option/ApplicationInfo.hpp"
#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Parser.hpp"
#include "option/detail/DisplayName.hpp"
#include "process/detail/ExecFile.hpp"
#include "process/detail/Launch.hpp"

#include <boost/filesystem.hpp>
#include <boost/format.hpp>
#include <boost/program_options/errors.hpp>

#include <vector>

namespace fs = boost::filesystem;

namespace quelm::app::detail {

namespace {

using option::detail::CommandStorage;

/// The selector of an external command: runs the program with the tokens of
/// the pass and keeps the command out of the pass's processing. The file
/// executed is program, the one that was checked; argv[0] is path.
CommandStorage::Selector makeRunner(std::string path, std::string program) {
    // Both strings are captured by value, so the selector does not depend on the CommandInfo it
    // was made from.
    return [path, program](const option::Command& command, const CommandStorage::Arguments& pass,
                           const CommandStorage::Arguments& external) {
        std::vector<std::string> argv{path};
        // The pass's first token is left out. In the tests the program still sees the command's
        // switch: the pass "--check --services nginx" reaches it as "--check", "--services",
        // "nginx" after argv[0].
        if (!pass.empty()) argv.insert(argv.end(), pass.begin() + 1, pass.end());
        const std::string& separator = option::Parser::instance().externalSeparator();
        // Tokens from after the external separator are handed on behind that same separator, but
        // only when a separator is set and there are such tokens.
        if (!separator.empty() && !external.empty()) {
            argv.push_back(separator);
            argv.insert(argv.end(), external.begin(), external.end());
        }
        std::string name;
        // Blocks until the program ends. ExecFile makes the checked file the one executed, not
        // path, so relinking path after the scan cannot change what runs.
        const int status = process::detail::launchAndWait(name, argv, process::detail::ExecFile(program),
                                                          process::detail::ThrowCmdLine());
        // For example, a program that ends with exit 4 makes the run end with status 4.
        if (status != 0)
            Application::instance().setExitCode(status, (boost::format("External command '%1%' returns an error.") %
                                                         option::detail::commandSwitchName(command))
                                                            .str());
        return false;
    };
}

} // namespace

struct ExternalCommandStorage::Storage_ {
    /// A command taken over by a program; going away gives the command its
    /// own selector back.
    struct Replaced {
        Replaced(option::Command& command, CommandStorage::Selector selector)
            : command(&command), selector(std::move(selector)) {}
        // Restoring can throw, and a destructor must not let an exception escape.
        ~Replaced() {
            try {
                command->selector(std::move(selector));
            } catch (...) {
                // A command that lost its registry has no selector to restore.
            }
        }
        // A copy would restore the same selector a second time.
        Replaced(const Replaced&) = delete;
        Replaced& operator=(const Replaced&) = delete;

        // Points at a command that the storage neither created nor deletes.
        option::Command* command;
        CommandStorage::Selector selector;
    };

    // Reads the application's info when it is built, so the application must be in place whenever
    // load runs.
    Storage_() : info(Application::instance().info()) {}

    // The order matters: replaced commands get their selectors back before the added commands go,
    // and the added commands go before the group that holds them.
    ~Storage_() {
        for (auto& record : replaced) record.reset();
        for (auto& command : added) command.reset();
        group.reset();
    }

    void scan(const fs::path& entry);
    void add(const CommandInfo& info);
    void setSelector(option::Command& command, const CommandInfo& info);

    // Each added or replaced command counts once; for example, 2 added and 1 replaced give 3.
    unsigned count() const { return static_cast<unsigned>(added.size() + replaced.size()); }

    std::shared_ptr<option::ApplicationInfo> info;
    // Goes between the application name and the command part, and between the letter and the long
    // name, as in gavrel--y--list.
    std::string separator = "--";
    // Made only by add, so no group exists when nothing new was added.
    std::unique_ptr<option::CommandGroup> group;
    std::vector<std::unique_ptr<option::Command>> added;
    std::vector<std::unique_ptr<Replaced>> replaced;
};

void ExternalCommandStorage::Storage_::scan(const fs::path& entry) {
    // path is the entry as listed, with its links unresolved; checkFile resolves it.
    CommandInfo command(info->texts[option::ApplicationInfo::Name], separator, entry.string(),
                        entry.filename().string());
    // Names are parsed before the parser judges them, and the file is examined only for accepted
    // names. Each refusal is logged by CommandInfo.
    if (!command.parseName() || !command.checkNames() || !command.checkFile()) return;
    option::GlobalCommandMap& commands = option::Parser::instance().globalCommands();
    // findCommand decides what matches. In the tests gavrel--set--a takes over --set, but
    // gavrel--set alone does not.
    if (option::Command* existing = commands.findCommand(command.longName, command.shortName)) {
        // A command without a storage is recorded with an empty selector, and that empty selector
        // is what it gets back later.
        const CommandStorage* actions = existing->findCommandStorage();
        replaced.push_back(
            std::make_unique<Replaced>(*existing, actions != nullptr ? actions->selector : CommandStorage::Selector()));
        BOOST_LOG_SEV(log::logger(), log::TRACE) << "Replace command '" << option::detail::commandSwitchName(*existing)
                                                 << "' with external '" << command.path << "'.";
        // Runs after the old selector has been saved in replaced, so that selector is never lost.
        setSelector(*existing, command);
    } else {
        add(command);
    }
}

void ExternalCommandStorage::Storage_::add(const CommandInfo& info) {
    // Registered in the global command map under the heading that --help shows as "External
    // commands:".
    if (!group)
        group = std::make_unique<option::CommandGroup>(
            option::CommandGroupProperty(&option::Parser::instance().globalCommands(), "External commands"));
    // A zero letter means the command has no short name, so it is passed as an empty string.
    const std::string letter = info.shortName != 0 ? std::string(1, info.shortName) : std::string();
    auto command =
        std::make_unique<option::Command>(option::CommandProperty(group.get(), info.longName.c_str(), letter.c_str()));
    BOOST_LOG_SEV(log::logger(), log::TRACE)
        << "Add external command '" << option::detail::commandSwitchName(*command) << "' to '" << info.path << "'.";
    // Owned by added before setSelector runs, so the command is still dropped if setting the
    // selector throws.
    added.push_back(std::move(command));
    setSelector(*added.back(), info);
}

void ExternalCommandStorage::Storage_::setSelector(option::Command& command, const CommandInfo& info) {
    command.selector(makeRunner(info.path, info.program));
}

ExternalCommandStorage::ExternalCommandStorage() = default;

ExternalCommandStorage::~ExternalCommandStorage() = default;

unsigned ExternalCommandStorage::load(const std::string& directory) {
    // Undoes an earlier load first and restores what it replaced, so each load starts from the
    // commands as they were before.
    storage_.reset();
    try {
        // status follows links. A missing path or a non-directory gives no commands and no
        // warning.
        if (!fs::is_directory(fs::status(directory))) {
            BOOST_LOG_SEV(log::logger(), log::TRACE) << "directory '" << directory << " doesn't exist.";
            return 0;
        }
        storage_ = std::make_unique<Storage_>();
        for (fs::directory_iterator it(directory), end; it != end; ++it) {
            // A failing entry is logged and skipped, and the remaining entries are still scanned.
            try {
                storage_->scan(it->path());
            } catch (const fs::filesystem_error& e) {
                BOOST_LOG_SEV(log::logger(), log::WARNING) << e.what();
            } catch (const boost::program_options::error& e) {
                BOOST_LOG_SEV(log::logger(), log::WARNING) << e.what();
            }
        }
    } catch (const fs::filesystem_error& e) {
        // A directory that cannot be read as a whole gives no commands at all.
        BOOST_LOG_SEV(log::logger(), log::WARNING) << e.what();
        // Also undoes the commands already made from entries read before the failure.
        storage_.reset();
        return 0;
    }
    // storage_ is set here, because every path that leaves it null has already returned.
    BOOST_LOG_SEV(log::logger(), log::TRACE) << storage_->count() << " external commands found.";
    return storage_->count();
}

// Zero before any load and after a load that failed.
unsigned ExternalCommandStorage::count() const { return storage_ ? storage_->count() : 0; }

} // namespace quelm::app::detail
