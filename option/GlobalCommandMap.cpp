/*
 * Implements the top-level command registry, whose caption is fixed. Its clash checks and global
 * option lookups go to the global options of the parser singleton.
 */
#include "option/GlobalCommandMap.hpp"

#include "option/NontypedOption.hpp"
#include "option/Parser.hpp"

namespace quelm::option {

GlobalCommandMap::~GlobalCommandMap() = default;

const std::string& GlobalCommandMap::getDescriptionCaption() const {
    static const std::string caption = "Commands";
    return caption;
}

std::string GlobalCommandMap::commandIntersection(const std::string& longName, char letter) const {
    std::string clash = localCommandIntersection(longName, letter);
    // A clash among the commands is reported first. Only otherwise are the global options' own
    // names and letters checked, so a new command's names are compared against both.
    return clash.empty() ? Parser::instance().globalOptions().localOptionIntersection(longName, letter) : clash;
}

std::string GlobalCommandMap::groupIntersection(const std::string& caption) const {
    std::string clash = localGroupIntersection(caption);
    return clash.empty() ? Parser::instance().globalOptions().localGroupIntersection(caption) : clash;
}

const NontypedOption* GlobalCommandMap::findGlobalOption(char letter) const {
    // The const cast selects the const findOption, so this const method returns a const pointer.
    return static_cast<const GlobalOptionMap&>(Parser::instance().globalOptions()).findOption(letter);
}

const NontypedOption* GlobalCommandMap::findGlobalOption(const std::string& name) const {
    return static_cast<const GlobalOptionMap&>(Parser::instance().globalOptions()).findOption(name);
}

NontypedOption* GlobalCommandMap::findGlobalOption(char letter) {
    return Parser::instance().globalOptions().findOption(letter);
}

NontypedOption* GlobalCommandMap::findGlobalOption(const std::string& name) {
    return Parser::instance().globalOptions().findOption(name);
}

} // namespace quelm::option
