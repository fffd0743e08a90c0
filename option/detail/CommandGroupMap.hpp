/*
 * Declares a command registry that also keeps a non-owning list of command groups. Look-ups, clash
 * checks and resets reach its own commands and then each group's. Groups are re-pointed when the
 * registry moves and unlinked when it is destroyed.
 */
#pragma once

#include "option/detail/CommandMap.hpp"

namespace quelm::option {

class CommandGroup;

namespace detail {

/// A registry of commands that also holds command groups. Look-ups search its
/// own commands first, then each group's.
class CommandGroupMap : public CommandMap {
public:
    CommandGroupMap() = default;
    // Moves the group list and points each moved group at the new registry.
    CommandGroupMap(CommandGroupMap&& other) noexcept;
    ~CommandGroupMap() override;

    // Appends the groups after the own commands.
    DescriptionPtr fillDescription(DescriptionPtr description, unsigned width, bool full) override;

    using CommandMap::add;
    using CommandMap::remove;
    // Refuses a clashing or empty caption, then drops the cached descriptions.
    void add(CommandGroup& group);
    void remove(const CommandGroup& group);

    const Command* findCommand(char letter) const;
    const Command* findCommand(const std::string& name) const;
    const Command* findCommand(const std::string& longName, char letter) const;
    Command* findCommand(char letter);
    Command* findCommand(const std::string& name);
    Command* findCommand(const std::string& longName, char letter);
    const Command& getCommand(char letter) const;
    const Command& getCommand(const std::string& name) const;
    const Command& getCommand(const std::string& longName, char letter) const;
    Command& getCommand(char letter);
    Command& getCommand(const std::string& name);
    Command& getCommand(const std::string& longName, char letter);
    /// Finds a command under a key of the command-line library.
    Command* findCommandByKey(const std::string& key);

    const CommandGroup* findGroup(const std::string& caption) const;
    const CommandGroup* findGroupContaining(const std::string& text) const;
    CommandGroup* findGroup(const std::string& caption);
    CommandGroup* findGroupContaining(const std::string& text);
    const CommandGroup& getGroup(const std::string& caption) const;
    const CommandGroup& getGroupContaining(const std::string& text) const;
    CommandGroup& getGroup(const std::string& caption);
    CommandGroup& getGroupContaining(const std::string& text);

    // Each returns the display name of the first clash found, or an empty string.
    std::string localCommandIntersection(const std::string& longName, char letter) const;
    std::string localGroupIntersection(const std::string& caption) const;
    std::string optionIntersection(const std::string& longName, char letter) const;
    // Checks a caption against the command group captions here and the option group captions of
    // each group's commands.
    std::string optionGroupIntersection(const std::string& caption) const;

    void resetCommands();

    const std::vector<CommandGroup*>& groups() const { return groups_; }

private:
    // Kept in registration order and not owned; the destructor nulls each group's owner link.
    std::vector<CommandGroup*> groups_;
};

} // namespace detail
} // namespace quelm::option
