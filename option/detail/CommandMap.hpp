#pragma once

#include "option/detail/DescriptionMapStorage.hpp"

#include <string>
#include <vector>

namespace quelm::option {

class Command;
class NontypedOption;

namespace detail {

/// A registry of commands. It lists them in registration order without
/// owning them and refuses names that clash with what it can see.
class CommandMap : public DescriptionMapStorage {
public:
    CommandMap() = default;
    /// The moved commands are pointed at the new registry.
    CommandMap(CommandMap&& other) noexcept;
    ~CommandMap() override;

    DescriptionPtr fillDescription(DescriptionPtr description, unsigned width, bool full) override;

    /// Whether the commands of this registry may be named together.
    virtual bool canBeSpecifiedTogether() const;
    /// Each answers the display name of a clashing object, or "".
    virtual std::string commandIntersection(const std::string& longName, char letter) const = 0;
    virtual std::string groupIntersection(const std::string& caption) const = 0;
    virtual const NontypedOption* findGlobalOption(char letter) const = 0;
    virtual const NontypedOption* findGlobalOption(const std::string& name) const = 0;
    virtual NontypedOption* findGlobalOption(char letter) = 0;
    virtual NontypedOption* findGlobalOption(const std::string& name) = 0;

    void add(Command& command);
    void remove(const Command& command);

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

    std::string localCommandIntersection(const std::string& longName, char letter) const;
    /// The command switches first, then each command's own options.
    std::string localOptionIntersection(const std::string& longName, char letter) const;
    std::string localOptionGroupIntersection(const std::string& caption) const;

    /// Ends a pass for every listed command.
    void resetCommands();

    const std::vector<Command*>& commands() const { return commands_; }

private:
    std::vector<Command*> commands_;
};

/// Resets one command's options, then runs its resetter or onReset.
void resetCommand(Command& command);

} // namespace detail
} // namespace quelm::option
