#pragma once

#include "option/detail/BaseNameObject.hpp"
#include "option/detail/BaseProperty.hpp"
#include "option/detail/CommandMap.hpp"
#include "option/detail/CommandStorage.hpp"
#include "option/detail/CommandStorageSetter.hpp"
#include "option/detail/NameStorageSetter.hpp"
#include "option/detail/OptionGroupMap.hpp"

#include <boost/program_options/value_semantic.hpp>

#include <memory>
#include <string>
#include <vector>

namespace quelm::option {

class Command;
class CommandProperty;

namespace detail {

struct CommandPropertyStrategy {
    using Target = CommandProperty;
    static NameStorage& names(CommandProperty& property);
    static CommandStorage& actions(CommandProperty& property);
    static void changed(CommandProperty&) {}
};

struct CommandStrategy {
    using Target = Command;
    static NameStorage& names(Command& command);
    static CommandStorage& actions(Command& command);
    static void changed(Command& command);
};

} // namespace detail

/// The builder of a command: its owner, names, texts and functions.
class CommandProperty : public detail::BaseProperty<CommandProperty, detail::CommandMap>,
                        public detail::NameStorageSetter<detail::CommandPropertyStrategy>,
                        public detail::CommandStorageSetter<detail::CommandPropertyStrategy> {
public:
    /// The letter is the first character of letter; "" gives none.
    CommandProperty(detail::CommandMap* owner, const char* longName, const char* letter);
    CommandProperty(CommandProperty&&) noexcept;
    ~CommandProperty();

    detail::NameStorage& nameStorage();
    detail::CommandStorage& commandStorage();

private:
    friend class Command;
    std::unique_ptr<detail::NameStorage> nameStorage_;
    std::unique_ptr<detail::CommandStorage> commandStorage_;
};

/// A value-less switch, "--name" or "-x", that selects an action. It is also
/// the registry of its own options.
class Command : public detail::BaseNameObject<Command, detail::CommandMap>,
                public detail::NameStorageSetter<detail::CommandStrategy>,
                public detail::CommandStorageSetter<detail::CommandStrategy>,
                public detail::OptionGroupMap {
public:
    using Arguments = std::vector<std::string>;

    explicit Command(CommandProperty&& property);
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    ~Command() override;

    /// The switch takes no value.
    virtual std::unique_ptr<boost::program_options::value_semantic> createSemantic();
    /// Registers a named command with its owner.
    virtual void attach();
    /// A derived command may refuse to be selected or its arguments.
    virtual bool onSelect(const Arguments& passArguments, const Arguments& externalArguments) const;
    virtual bool onValidate(const Arguments& externalArguments) const;
    /// True when an executor is stored (the parser calls it itself).
    virtual bool execute(const Arguments& externalArguments);
    virtual void onReset() const;

    const std::string& getDescriptionCaption() const override;
    std::string optionIntersection(const std::string& longName, char letter) const override;
    std::string groupIntersection(const std::string& caption) const override;

    /// The action record, created on first use.
    detail::CommandStorage& commandStorage();
    const detail::CommandStorage* findCommandStorage() const noexcept { return commandStorage_.get(); }

    /// Whether both commands sit in one registry whose commands may be named together.
    bool canBeCombinedWith(const Command& other) const;
    /// Refuses external arguments unless accepted, then asks the validator and onValidate.
    bool validate(const Arguments& externalArguments) const;

private:
    std::unique_ptr<detail::CommandStorage> commandStorage_;
};

} // namespace quelm::option
