/*
 * Implements a command registry that also lists command groups, each of which is itself a command
 * registry. Look-ups and resets cover the registry's own commands first and then each group in
 * registration order. The clash checks stop at the first non-empty answer. Owner links of listed
 * groups follow the registry through moves and are cleared when it is destroyed, and every change
 * to the group list drops the cached descriptions.
 */
#include "option/detail/CommandGroupMap.hpp"

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Errors.hpp"
#include "option/detail/ObjectList.hpp"

#include <boost/format.hpp>

#include <utility>

namespace quelm::option::detail {

namespace {
const char* const kCommandNotFound = "The command '%1%' not found.";
const char* const kGroupNotFound = "The command group '%1% not found.";
} // namespace

// The moved-from list is cleared so that its destructor does not null the owner links that now
// point here.
CommandGroupMap::CommandGroupMap(CommandGroupMap&& other) noexcept
    : CommandMap(std::move(other)), groups_(std::move(other.groups_)) {
    other.groups_.clear();
    for (CommandGroup* group : groups_) group->setOwner(this);
}

// Groups that outlive the registry are left with a null owner rather than a dangling one.
CommandGroupMap::~CommandGroupMap() {
    for (CommandGroup* group : groups_) group->setOwner(nullptr);
}

CommandGroupMap::DescriptionPtr CommandGroupMap::fillDescription(DescriptionPtr description, unsigned width,
                                                                 bool full) {
    // The own commands are described first, then the groups are appended to that same description.
    return describeGroups(CommandMap::fillDescription(description, width, full), groups_, width, full);
}

void CommandGroupMap::add(CommandGroup& group) {
    const std::string& caption = captionOf(group);
    // The caption is checked through the virtual groupIntersection, and an empty caption is
    // refused as unnamed ("Can't add the unnamed command group.").
    addToList(groups_, group, groupIntersection(caption), !caption.empty());
    resetDescriptions();
}

void CommandGroupMap::remove(const CommandGroup& group) {
    // Only a group that was listed drops the cache; removing an unlisted one changes nothing.
    if (eraseFrom(groups_, group)) resetDescriptions();
}

Command* CommandGroupMap::findCommand(char letter) {
    // Own commands are searched before the groups, so letter 0 finds top, which has no letter and
    // sits at global level, before any grouped command.
    return findInGroups<Command>(static_cast<CommandMap*>(this), groups_,
                                 [&](CommandMap* map) { return map->findCommand(letter); });
}

Command* CommandGroupMap::findCommand(const std::string& name) {
    return findInGroups<Command>(static_cast<CommandMap*>(this), groups_,
                                 [&](CommandMap* map) { return map->findCommand(name); });
}

Command* CommandGroupMap::findCommand(const std::string& longName, char letter) {
    return findInGroups<Command>(static_cast<CommandMap*>(this), groups_,
                                 [&](CommandMap* map) { return map->findCommand(longName, letter); });
}

Command* CommandGroupMap::findCommandByKey(const std::string& key) {
    // Matches the command-line library's key against each command list in turn, not a long name or
    // a letter.
    return findInGroups<Command>(static_cast<CommandMap*>(this), groups_,
                                 [&](CommandMap* map) { return findByKey(map->commands(), key); });
}

const Command* CommandGroupMap::findCommand(char letter) const {
    return const_cast<CommandGroupMap*>(this)->findCommand(letter);
}
const Command* CommandGroupMap::findCommand(const std::string& name) const {
    return const_cast<CommandGroupMap*>(this)->findCommand(name);
}
const Command* CommandGroupMap::findCommand(const std::string& longName, char letter) const {
    return const_cast<CommandGroupMap*>(this)->findCommand(longName, letter);
}

Command& CommandGroupMap::getCommand(char letter) {
    // A miss throws with the search key in the message, e.g. "The command 'Z' not found." for
    // letter 'Z'.
    return foundOrThrow(findCommand(letter), kCommandNotFound, searchKey(letter));
}
Command& CommandGroupMap::getCommand(const std::string& name) {
    return foundOrThrow(findCommand(name), kCommandNotFound, name);
}
Command& CommandGroupMap::getCommand(const std::string& longName, char letter) {
    // For ("set", 'Z') the test expects the message to name 'Z'.
    return foundOrThrow(findCommand(longName, letter), kCommandNotFound, searchKey(longName, letter));
}
const Command& CommandGroupMap::getCommand(char letter) const {
    return const_cast<CommandGroupMap*>(this)->getCommand(letter);
}
const Command& CommandGroupMap::getCommand(const std::string& name) const {
    return const_cast<CommandGroupMap*>(this)->getCommand(name);
}
const Command& CommandGroupMap::getCommand(const std::string& longName, char letter) const {
    return const_cast<CommandGroupMap*>(this)->getCommand(longName, letter);
}

CommandGroup* CommandGroupMap::findGroup(const std::string& caption) { return findByCaption(groups_, caption); }
// Matches a substring of the caption; "eco" finds the group captioned Second.
CommandGroup* CommandGroupMap::findGroupContaining(const std::string& text) { return findContaining(groups_, text); }
const CommandGroup* CommandGroupMap::findGroup(const std::string& caption) const {
    return findByCaption(groups_, caption);
}
const CommandGroup* CommandGroupMap::findGroupContaining(const std::string& text) const {
    return findContaining(groups_, text);
}
CommandGroup& CommandGroupMap::getGroup(const std::string& caption) {
    return foundOrThrow(findGroup(caption), kGroupNotFound, caption);
}
CommandGroup& CommandGroupMap::getGroupContaining(const std::string& text) {
    return foundOrThrow(findGroupContaining(text), kGroupNotFound, text);
}
const CommandGroup& CommandGroupMap::getGroup(const std::string& caption) const {
    return const_cast<CommandGroupMap*>(this)->getGroup(caption);
}
const CommandGroup& CommandGroupMap::getGroupContaining(const std::string& text) const {
    return const_cast<CommandGroupMap*>(this)->getGroupContaining(text);
}

std::string CommandGroupMap::localCommandIntersection(const std::string& longName, char letter) const {
    std::string clash = CommandMap::localCommandIntersection(longName, letter);
    // The qualified call runs CommandMap's own check on each group, so only that group's command
    // switches are compared.
    for (auto it = groups_.begin(); clash.empty() && it != groups_.end(); ++it)
        clash = (*it)->CommandMap::localCommandIntersection(longName, letter);
    return clash;
}

std::string CommandGroupMap::localGroupIntersection(const std::string& caption) const {
    return captionIntersection(groups_, caption);
}

std::string CommandGroupMap::optionIntersection(const std::string& longName, char letter) const {
    // Checks the own command switches and their options first, then the same for each group.
    std::string clash = CommandMap::localOptionIntersection(longName, letter);
    for (auto it = groups_.begin(); clash.empty() && it != groups_.end(); ++it)
        clash = (*it)->CommandMap::localOptionIntersection(longName, letter);
    return clash;
}

std::string CommandGroupMap::optionGroupIntersection(const std::string& caption) const {
    // Starts with this registry's command group captions, then the option group captions of each
    // group's commands.
    std::string clash = localGroupIntersection(caption);
    for (auto it = groups_.begin(); clash.empty() && it != groups_.end(); ++it)
        clash = (*it)->CommandMap::localOptionGroupIntersection(caption);
    return clash;
}

void CommandGroupMap::resetCommands() {
    CommandMap::resetCommands();
    // Own commands are reset before those in groups.
    for (CommandGroup* group : groups_) group->resetCommands();
}

} // namespace quelm::option::detail
