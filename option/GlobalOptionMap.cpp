/*
 * Gives the general options their caption and widens their clash tests to the commands' registry
 * of the live Parser.
 */
#include "option/GlobalOptionMap.hpp"

#include "option/Parser.hpp"

namespace quelm::option {

GlobalOptionMap::~GlobalOptionMap() = default;

const std::string& GlobalOptionMap::getDescriptionCaption() const {
    static const std::string caption = "General options";
    return caption;
}

// A clash inside the general options is reported first. Only when there is none are the commands
// and their options consulted, through Parser::instance().
std::string GlobalOptionMap::optionIntersection(const std::string& longName, char letter) const {
    std::string clash = localOptionIntersection(longName, letter);
    return clash.empty() ? Parser::instance().globalCommands().optionIntersection(longName, letter) : clash;
}

std::string GlobalOptionMap::groupIntersection(const std::string& caption) const {
    std::string clash = localGroupIntersection(caption);
    return clash.empty() ? Parser::instance().globalCommands().optionGroupIntersection(caption) : clash;
}

} // namespace quelm::option
