/*
 * Implements the plain command registry: a non-owning list of commands in registration order,
 * look-ups by letter, name or both, clash checks that also cover each command's own options, and
 * the reset that ends a pass. Owner links follow the list through moves and are cleared when the
 * registry is destroyed. Adding or removing a command drops the cached descriptions.
 */
#include "option/detail/CommandMap.hpp"

#include "option/Command.hpp"
#include "option/Errors.hpp"
#include "option/detail/ObjectList.hpp"

#include <boost/format.hpp>

#include <utility>

namespace quelm::option::detail {

namespace {
const char* const kCommandNotFound = "The command '%1%' not found.";
} // namespace

CommandMap::CommandMap(CommandMap&& other) noexcept
    : DescriptionMapStorage(std::move(other)), commands_(std::move(other.commands_)) {
    // Cleared so the moved-from destructor leaves the re-pointed commands alone.
    other.commands_.clear();
    for (Command* command : commands_) command->setOwner(this);
}

CommandMap::~CommandMap() {
    for (Command* command : commands_) command->setOwner(nullptr);
}

// Width is unused here; only full is passed on to describe.
CommandMap::DescriptionPtr CommandMap::fillDescription(DescriptionPtr description, unsigned, bool full) {
    describe(*description, commands_, full);
    return description;
}

// A plain registry never lets its commands be named together.
bool CommandMap::canBeSpecifiedTogether() const { return false; }

void CommandMap::add(Command& command) {
    // The clash check goes through the virtual commandIntersection, so the registry type decides
    // how far it looks, and isNamed drives the unnamed refusal.
    addToList(commands_, command, commandIntersection(longNameOf(command), letterOf(command)), isNamed(command));
    resetDescriptions();
}

void CommandMap::remove(const Command& command) {
    // Removing an unlisted command changes nothing and keeps the cache.
    if (eraseFrom(commands_, command)) resetDescriptions();
}

const Command* CommandMap::findCommand(char letter) const { return findByLetter(commands_, letter); }
const Command* CommandMap::findCommand(const std::string& name) const { return findByName(commands_, name); }
const Command* CommandMap::findCommand(const std::string& longName, char letter) const {
    return findByNames(commands_, longName, letter);
}
Command* CommandMap::findCommand(char letter) { return findByLetter(commands_, letter); }
Command* CommandMap::findCommand(const std::string& name) { return findByName(commands_, name); }
Command* CommandMap::findCommand(const std::string& longName, char letter) {
    return findByNames(commands_, longName, letter);
}

const Command& CommandMap::getCommand(char letter) const { return const_cast<CommandMap*>(this)->getCommand(letter); }
const Command& CommandMap::getCommand(const std::string& name) const {
    return const_cast<CommandMap*>(this)->getCommand(name);
}
const Command& CommandMap::getCommand(const std::string& longName, char letter) const {
    return const_cast<CommandMap*>(this)->getCommand(longName, letter);
}
Command& CommandMap::getCommand(char letter) {
    // A miss throws with the key in the message, e.g. "The command 'nope' not found."
    return foundOrThrow(findCommand(letter), kCommandNotFound, searchKey(letter));
}
Command& CommandMap::getCommand(const std::string& name) {
    return foundOrThrow(findCommand(name), kCommandNotFound, name);
}
Command& CommandMap::getCommand(const std::string& longName, char letter) {
    return foundOrThrow(findCommand(longName, letter), kCommandNotFound, searchKey(longName, letter));
}

std::string CommandMap::localCommandIntersection(const std::string& longName, char letter) const {
    return nameIntersection(commands_, longName, letter);
}

std::string CommandMap::localOptionIntersection(const std::string& longName, char letter) const {
    // Command switches and options share one namespace. A name that clashes with no command is
    // then checked against each command's options, stopping at the first clash.
    std::string clash = nameIntersection(commands_, longName, letter);
    for (auto it = commands_.begin(); clash.empty() && it != commands_.end(); ++it)
        clash = (*it)->OptionGroupMap::localOptionIntersection(longName, letter);
    return clash;
}

std::string CommandMap::localOptionGroupIntersection(const std::string& caption) const {
    std::string clash;
    // Compares the caption with the option groups of every listed command and stops at the first
    // clash.
    for (auto it = commands_.begin(); clash.empty() && it != commands_.end(); ++it)
        clash = (*it)->localGroupIntersection(caption);
    return clash;
}

void CommandMap::resetCommands() {
    for (Command* command : commands_) resetCommand(*command);
}

void resetCommand(Command& command) {
    // Values are reset before the owner check, so an ownerless command has its options reset
    // before the error is thrown.
    command.resetValues();
    if (command.owner() == nullptr) throwCommandMisuse(command);
    const CommandStorage* actions = command.findCommandStorage();
    // A set resetter runs in place of onReset, never both.
    if (actions != nullptr && actions->resetter)
        actions->resetter(command);
    else
        command.onReset();
}

} // namespace quelm::option::detail
