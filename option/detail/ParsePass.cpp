/*
 * Runs one pass of parsing over a token list. The global options are parsed first. Commands are
 * then picked either by a leading plain word or by command switches, and the default command is
 * added when allowed. Each command may accept or refuse itself, and each accepted command's
 * options are parsed from what is left. Validation follows, and then help is printed or the
 * commands execute. rest holds the program name followed by the tokens no parse has taken; each
 * parse reads it, and distribute rebuilds it. Values are reset when the pass ends, whether it
 * returns or throws.
 */
#include "option/detail/ParsePass.hpp"

#include "option/Command.hpp"
#include "option/Errors.hpp"
#include "option/NontypedOption.hpp"
#include "option/VectorFormatter.hpp"
#include "option/detail/ObjectList.hpp"
#include "option/detail/ParserContext.hpp"

#include <boost/algorithm/string/join.hpp>
#include <boost/format.hpp>
#include <boost/program_options/variables_map.hpp>

#include <algorithm>

namespace po = boost::program_options;

namespace quelm::option::detail {

namespace {

/// Splits a list at the first separator: what follows it is returned, the
/// list keeps what precedes it. from skips leading entries.
bool cutAt(std::vector<std::string>& list, const std::string& separator, std::size_t from,
           std::vector<std::string>& after) {
    // An empty separator disables cutting, and starting at from = 1 keeps the program name from
    // being taken as one. For example, {prog, a, S, b, c} cut at S from 1 leaves {prog, a} and
    // returns {b, c}.
    if (separator.empty() || list.size() <= from) return false;
    auto it = std::find(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(), separator);
    if (it == list.end()) return false;
    after.assign(it + 1, list.end());
    list.erase(it, list.end());
    return true;
}

bool isShortKey(const std::string& key) { return key.size() == 2 && key[0] == '-'; }

/// The token of an option the parse did not know. For a letter grouped after
/// a known switch ("-DG"), the library keeps the whole group as the original
/// token, so the letter's own token is rebuilt from the key.
std::string unregisteredToken(const po::option& option) {
    // Falls back to the key when the library kept no original token.
    const std::string& original = option.original_tokens.empty() ? option.string_key : option.original_tokens[0];
    // Long options, and keys that are not a single letter, keep their original token. Otherwise
    // the token is rebuilt from the key and the first value: key "-G" with value "x" gives "-Gx".
    if (!isShortKey(option.string_key) || original.compare(0, 2, "--") == 0) return original;
    return option.string_key + (option.value.empty() ? std::string() : option.value[0]);
}

std::string withoutDashes(const std::string& name) {
    // "--name" and "-name" both give "name"; a string of dashes only gives "".
    const auto first = name.find_first_not_of('-');
    return first == std::string::npos ? std::string() : name.substr(first);
}

} // namespace

ParsePass::ParsePass(Parser& parser, const std::string& programName, std::vector<std::string> tokens)
    : parser_(parser), context(parser.context_.get()), globalOptions(&parser.globalOptions()),
      globalCommands(&parser.globalCommands()),
      style(po::command_line_style::unix_style & ~po::command_line_style::allow_guessing) {
    arguments.reserve(tokens.size() + 1);
    // The program name goes first because rest, a copy of these arguments, relies on it.
    arguments.push_back(programName);
    arguments.insert(arguments.end(), std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end()));
    // The external separator is searched for first. When it is found, the next-pass separator is
    // looked for only among the external tokens, from their start, so a next-pass separator before
    // the external one stays in arguments.
    const bool hasExternal = cutAt(arguments, context->externalSeparator_, 1, external);
    hasNextPass_ = hasExternal ? cutAt(external, context->commandLineSeparator_, 0, nextPass_)
                               : cutAt(arguments, context->commandLineSeparator_, 1, nextPass_);
}

// Tokens are handed over once: a second call yields an empty list but the same answer.
bool ParsePass::takeNextPass(std::vector<std::string>& tokens) {
    tokens = std::move(nextPass_);
    nextPass_.clear();
    return hasNextPass_;
}

// On error, the hook sees the selected commands and values are reset either way. When the hook
// itself throws, its exception is the one that leaves.
void ParsePass::run() {
    try {
        runSteps();
    } catch (...) {
        try {
            parser_.onError(selected);
        } catch (...) {
            resetQuietly();
            throw;
        }
        resetQuietly();
        throw;
    }
    // The normal reset may throw, unlike the quiet one used on errors.
    reset();
}

void ParsePass::runSteps() {
    rest = arguments;
    // A full description, so hidden global options are recognised as well.
    const po::parsed_options general = parseRest(*globalOptions->getDescription(context->lineLength_, true));
    po::variables_map values;
    po::store(general, values);
    po::notify(values);
    // The show-all-options switch is refused unless help is also given.
    if (context->showAllOptions_.isSpecified() && !context->help_.isSpecified())
        throwOptionDependence({context->help_}, {context->showAllOptions_});
    // In plain-command mode, a leading word is kept in rest because it may name the command.
    distribute(general, context->plainCommand_);

    if (context->plainCommand_)
        selectPlain();
    else
        selectSwitches();

    const bool help = context->help_.value();
    if (help && selected.empty()) {
        context->printHelp(parser_, {});
        return;
    }
    // The default command joins only without help, and only when nothing was selected or when the
    // first selected command can be combined with it and it is not selected already.
    Command* fallback = context->defaultCommand_;
    if (!help && fallback != nullptr &&
        (selected.empty() || (selected.front()->canBeCombinedWith(*fallback) &&
                              std::find(selected.begin(), selected.end(), fallback) == selected.end())))
        selected.push_back(fallback);
    // With nothing after the program name the command is missing; otherwise the first leftover
    // token is reported as the unknown command.
    if (selected.empty()) {
        if (rest.size() < 2) throw NoCommandError("Command is not specified.");
        throw UnknownCommandError((boost::format("Unrecognised command '%1%'.") % rest[1]).str());
    }

    // An unowned, unnamed or disabled command is accepted without being asked. Any other is asked
    // by its selector and then by onSelect; both are called even when the selector refuses, and
    // both must agree.
    for (Command* command : selected) {
        if (!mayProceed()) return;
        const NameStorage* names = command->findNameStorage();
        if (command->owner() != nullptr && isNamed(*command) && !names->disabled) {
            const CommandStorage* actions = command->findCommandStorage();
            const bool chosen =
                actions == nullptr || !actions->selector || actions->selector(*command, arguments, external);
            const bool agrees = command->onSelect(arguments, external);
            if (!chosen || !agrees) continue;
        }
        accepted.push_back(command);
    }
    // When nothing is accepted, the pass ends without calling onSuccess.
    if (accepted.empty() || !parseCommandOptions()) return;
    // Commands validate in order, and the first failure ends the pass.
    for (Command* command : accepted) {
        if (!mayProceed() || !command->validate(external)) return;
    }

    // Help prints the accepted commands instead of running them. onSuccess follows either way
    // while the context lets the pass proceed.
    if (help)
        context->printHelp(parser_, accepted);
    else if (!execute())
        return;
    if (mayProceed()) parser_.onSuccess(selected);
}

// An unowned command throws a misuse error. The stored executor and then execute both run before
// either result is checked; the first false stops the later commands.
bool ParsePass::execute() {
    for (Command* command : accepted) {
        if (command->owner() == nullptr) throwCommandMisuse(*command);
        const CommandStorage* actions = command->findCommandStorage();
        const bool done = actions == nullptr || !actions->executor || actions->executor(*command, external);
        if (!command->execute(external) || !done) return false;
    }
    return true;
}

// The word after the program name is taken only when a command has that name; otherwise rest is
// left for the unknown-command error.
void ParsePass::selectPlain() {
    if (rest.size() < 2) return;
    if (Command* command = globalCommands->findCommand(rest[1])) {
        rest.erase(rest.begin() + 1);
        selected.push_back(command);
    }
}

void ParsePass::selectSwitches() {
    // A full description, so hidden command switches are recognised as well.
    const po::parsed_options parsed = parseRest(*globalCommands->getDescription(context->lineLength_, true));
    po::variables_map switches;
    try {
        po::store(parsed, switches);
    } catch (const po::multiple_occurrences& e) {
        throw CommandMultipleError((boost::format("The command '%1%' cannot be specified more than once.") %
                                    withoutDashes(e.get_option_name()))
                                       .str());
    }
    // The map's order: commands run in byte-wise order of their names.
    for (const auto& entry : switches) {
        // A key that findCommandByKey misses is retried as a name through getCommand.
        Command* command = globalCommands->findCommandByKey(entry.first);
        if (command == nullptr) command = &globalCommands->getCommand(entry.first);
        // Each later command is checked against the first selected one only, not against the
        // others.
        if (!selected.empty() && !selected.front()->canBeCombinedWith(*command))
            throw CommandConflictError((boost::format("The commands '%1%' and '%2%' cannot be specified together.") %
                                        commandSwitchName(*command) % commandSwitchName(*selected.front()))
                                           .str());
        selected.push_back(command);
    }
    // Unlike the global parse, no leading word is kept here.
    distribute(parsed);
}

bool ParsePass::parseCommandOptions() {
    for (Command* command : accepted) {
        if (!mayProceed()) return false;
        // A full description, so hidden options of the command are parsed too.
        const auto description = command->getDescription(context->lineLength_, true);
        po::variables_map values;
        // An option given to an earlier command serves a same-named one here;
        // the empty entry keeps the library from applying the default.
        for (NontypedOption* given : givenOptions) {
            // Reuse needs both the long name and the letter to match the earlier option.
            NontypedOption* target = command->findOption(longNameOf(*given), letterOf(*given));
            if (target == nullptr) continue;
            target->assignFrom(*given);
            values.insert({boostKey(longNameOf(*target), letterOf(*target)), po::variable_value()});
        }
        const po::parsed_options parsed = parseRest(*description);
        po::store(parsed, values);
        po::notify(values);
        distribute(parsed);
        for (const auto& entry : values) {
            // Empty entries are skipped. A matched option with a value is recorded so that later
            // commands can reuse it.
            if (entry.second.empty()) continue;
            if (NontypedOption* option = command->findOptionByKey(entry.first)) givenOptions.push_back(option);
        }
    }
    // A command that its selector refused may still want the leftovers.
    if (rest.size() >= 2 && accepted.size() == selected.size())
        throw UnknownArgumentError(
            (boost::format("Unrecognised arguments: %1%.") % boost::algorithm::join(rest, " ")).str());
    return mayProceed();
}

bool ParsePass::mayProceed() const { return context->mayProceed(parser_); }

po::parsed_options ParsePass::parseRest(const po::options_description& description) {
    // The program name is left out, since command_line_parser takes only the arguments.
    const std::vector<std::string> tokens(rest.begin() + 1, rest.end());
    return po::command_line_parser(tokens).options(description).style(style).allow_unregistered().run();
}

// For example, with -k known and taking no value and -u unknown, "-u a -k b" sends -u and a to
// rest, while b, coming after a known option, goes to extra and is refused.
void ParsePass::distribute(const po::parsed_options& parsed, bool keepLeadingWord) {
    // Only the program name is kept before rest is rebuilt.
    rest.erase(rest.begin() + 1, rest.end());
    extra.clear();
    bool afterUnregistered = false;
    for (std::size_t i = 0; i < parsed.options.size(); ++i) {
        const po::option& option = parsed.options[i];
        if (option.unregistered) {
            rest.push_back(unregisteredToken(option));
            afterUnregistered = true;
        } else if (!option.string_key.empty()) {
            afterUnregistered = false;
        } else if (afterUnregistered || (keepLeadingWord && i == 0)) {
            rest.push_back(option.original_tokens.front());
        } else {
            extra.push_back(option.original_tokens.front());
        }
    }
    // The message begins with the program name, which is kept as rest's first entry.
    if (!extra.empty())
        throw UnknownArgumentError(
            (boost::format("Unrecognised arguments: %1% %2%.") % rest.front() % boost::algorithm::join(extra, " "))
                .str());
}

// Uses the throwing resetValues, so a misused option surfaces from run.
void ParsePass::reset() {
    globalOptions->resetValues();
    for (Command* command : selected) resetCommand(*command);
}

// Each reset has its own try, so one failure does not keep the others from running.
void ParsePass::resetQuietly() noexcept {
    try {
        globalOptions->resetValues();
    } catch (...) {}
    for (Command* command : selected) {
        try {
            resetCommand(*command);
        } catch (...) {}
    }
}

} // namespace quelm::option::detail
