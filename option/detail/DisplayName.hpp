#pragma once

#include <string>

namespace quelm::option {

class Command;
class CommandGroup;
class NontypedOption;
class OptionGroup;

namespace detail {

/// "--" and the long name, else "-" and the letter, else "--???"; empty for an
/// object without names at all.
std::string optionSwitchName(const NontypedOption& option);
std::string commandSwitchName(const Command& command);

/// The kind of object and its switch name or caption, as messages show them.
std::string optionDisplayName(const NontypedOption& option);
std::string commandDisplayName(const Command& command);
std::string commandGroupDisplayName(const CommandGroup& group);
std::string optionGroupDisplayName(const OptionGroup& group);

/// One name for all four kinds, for the code the registries share.
inline std::string displayName(const NontypedOption& o) { return optionDisplayName(o); }
inline std::string displayName(const Command& o) { return commandDisplayName(o); }
inline std::string displayName(const CommandGroup& o) { return commandGroupDisplayName(o); }
inline std::string displayName(const OptionGroup& o) { return optionGroupDisplayName(o); }

/// Raises "Misuse of the <display name>." for an object without owner or names.
[[noreturn]] void throwMisuse(const std::string& displayName);
[[noreturn]] void throwCommandMisuse(const Command& command);
[[noreturn]] void throwCommandGroupMisuse(const CommandGroup& group);
[[noreturn]] void throwOptionMisuse(const NontypedOption& option);
[[noreturn]] void throwOptionGroupMisuse(const OptionGroup& group);

} // namespace detail
} // namespace quelm::option
