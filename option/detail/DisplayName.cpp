/*
 * Turns options, commands and groups into the names that error messages show, and raises
 * WrongUsageError with them. Options and commands are named by their switch, long name first and
 * then the letter; groups are named by caption. A missing or empty name falls back to an "unnamed
 * ..." phrase.
 */
#include "option/detail/DisplayName.hpp"

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Errors.hpp"
#include "option/NontypedOption.hpp"
#include "option/OptionGroup.hpp"

#include <boost/format.hpp>

namespace quelm::option::detail {

namespace {

std::string switchName(const NameStorage* names) {
    if (names == nullptr) return {};
    if (!names->longName.empty()) return "--" + names->longName;
    // A record with a letter but no long name, e.g. 'l', gives "-l".
    if (names->shortName != 0) return std::string(1, '-') + names->shortName;
    // The record exists but both names are empty.
    return "--???";
}

std::string quotedOr(const std::string& kind, const std::string& name, const std::string& unnamed) {
    // e.g. kind "command" and name "--set" give "command '--set'"; an empty name gives the unnamed
    // phrase as it stands.
    return name.empty() ? unnamed : kind + " '" + name + "'";
}

const std::string& captionOf(const CaptionStorage* captions) {
    static const std::string none;
    // A missing caption record reads as empty, so the group is shown as unnamed.
    return captions != nullptr ? captions->caption : none;
}

} // namespace

std::string optionSwitchName(const NontypedOption& option) { return switchName(option.findNameStorage()); }

std::string commandSwitchName(const Command& command) { return switchName(command.findNameStorage()); }

std::string optionDisplayName(const NontypedOption& option) {
    return quotedOr("option", optionSwitchName(option), "unnamed option");
}

std::string commandDisplayName(const Command& command) {
    return quotedOr("command", commandSwitchName(command), "unnamed command");
}

std::string commandGroupDisplayName(const CommandGroup& group) {
    return quotedOr("command group", captionOf(group.findCaptionStorage()), "unnamed command group");
}

std::string optionGroupDisplayName(const OptionGroup& group) {
    return quotedOr("option group", captionOf(group.findCaptionStorage()), "unnamed option group");
}

void throwMisuse(const std::string& displayName) {
    // e.g. "Misuse of the command '--set'."
    throw WrongUsageError((boost::format("Misuse of the %1%.") % displayName).str());
}

void throwCommandMisuse(const Command& command) { throwMisuse(commandDisplayName(command)); }
void throwCommandGroupMisuse(const CommandGroup& group) { throwMisuse(commandGroupDisplayName(group)); }
void throwOptionMisuse(const NontypedOption& option) { throwMisuse(optionDisplayName(option)); }
void throwOptionGroupMisuse(const OptionGroup& group) { throwMisuse(optionGroupDisplayName(group)); }

} // namespace quelm::option::detail
