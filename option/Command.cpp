/*
 * Implements commands and their builders. A CommandProperty gathers names and action settings into
 * storages created on first use. Constructing a Command moves both storages out of the property
 * and registers the command through attach, and the destructor detaches it. The strategy functions
 * let the shared setter templates reach either object's storage; only a Command reacts to a
 * change, by calling update. Most Command operations need an owner and throw through
 * throwCommandMisuse once it is gone.
 */
#include "option/Command.hpp"

#include "option/Errors.hpp"

#include <boost/format.hpp>

namespace quelm::option {

namespace detail {

NameStorage& CommandPropertyStrategy::names(CommandProperty& property) { return property.nameStorage(); }
CommandStorage& CommandPropertyStrategy::actions(CommandProperty& property) { return property.commandStorage(); }
NameStorage& CommandStrategy::names(Command& command) { return command.nameStorage(); }
CommandStorage& CommandStrategy::actions(Command& command) { return command.commandStorage(); }
void CommandStrategy::changed(Command& command) { command.update(); }

} // namespace detail

CommandProperty::CommandProperty(detail::CommandMap* owner, const char* longName, const char* letter)
    : BaseProperty(owner) {
    // A null name or letter becomes empty. Letter zero means no short switch, and only the first
    // character of letter is used.
    nameStorage().setNames(longName != nullptr ? longName : "", letter != nullptr ? letter[0] : 0);
}

CommandProperty::CommandProperty(CommandProperty&&) noexcept = default;
CommandProperty::~CommandProperty() = default;

detail::NameStorage& CommandProperty::nameStorage() {
    // Created on first access, so the builder's setters always have a storage to write into.
    if (!nameStorage_) nameStorage_ = std::make_unique<detail::NameStorage>();
    return *nameStorage_;
}

detail::CommandStorage& CommandProperty::commandStorage() {
    if (!commandStorage_) commandStorage_ = std::make_unique<detail::CommandStorage>();
    return *commandStorage_;
}

Command::Command(CommandProperty&& property)
    : BaseNameObject(property.use(), std::move(property.nameStorage_)),
      commandStorage_(std::move(property.commandStorage_)) {
    // Runs after the storages are moved in, so registration sees the command's names.
    attach();
}

Command::~Command() { detach(); }

std::unique_ptr<boost::program_options::value_semantic> Command::createSemantic() {
    // The true argument makes the untyped value take zero tokens, which keeps the switch
    // value-less.
    return std::make_unique<boost::program_options::untyped_value>(true);
}

void Command::attach() { attachNamed(); }

bool Command::onSelect(const Arguments&, const Arguments&) const { return true; }

bool Command::onValidate(const Arguments&) const { return true; }

bool Command::execute(const Arguments&) {
    if (owner() == nullptr) detail::throwCommandMisuse(*this);
    // Returns true without calling the executor. A missing storage or executor falls through to
    // the error.
    if (commandStorage_ && commandStorage_->executor) return true;
    throw WrongUsageError(
        (boost::format("The command '%1%' doesn't have an execute action.") % detail::commandSwitchName(*this)).str());
}

void Command::onReset() const {}

const std::string& Command::getDescriptionCaption() const {
    static const std::string caption = "Command options";
    return caption;
}

std::string Command::optionIntersection(const std::string& longName, char letter) const {
    if (owner() == nullptr) detail::throwCommandMisuse(*this);
    std::string clash = OptionGroupMap::localOptionIntersection(longName, letter);
    // An empty string means no clash. Only then are the owner's commands consulted, so a clash
    // with the command's own options is reported first.
    return clash.empty() ? owner()->commandIntersection(longName, letter) : clash;
}

std::string Command::groupIntersection(const std::string& caption) const {
    if (owner() == nullptr) detail::throwCommandMisuse(*this);
    std::string clash = localGroupIntersection(caption);
    return clash.empty() ? owner()->groupIntersection(caption) : clash;
}

detail::CommandStorage& Command::commandStorage() {
    if (owner() == nullptr) detail::throwCommandMisuse(*this);
    if (!commandStorage_) commandStorage_ = std::make_unique<detail::CommandStorage>();
    return *commandStorage_;
}

bool Command::canBeCombinedWith(const Command& other) const {
    if (owner() == nullptr) detail::throwCommandMisuse(*this);
    // When this command's registry forbids combination, every pair is refused, even a command
    // paired with itself. Otherwise both commands must share the registry. The other command's
    // owner is checked only after the flag.
    if (!owner()->canBeSpecifiedTogether()) return false;
    if (other.owner() == nullptr) detail::throwCommandMisuse(other);
    return other.owner() == owner();
}

bool Command::validate(const Arguments& externalArguments) const {
    if (owner() == nullptr) detail::throwCommandMisuse(*this);
    // External arguments pass only when a command storage exists and sets
    // acceptsExternalArguments. For example, {"word"} on a command with no storage throws.
    if (!externalArguments.empty() && (!commandStorage_ || !commandStorage_->acceptsExternalArguments))
        throw UnknownArgumentError(
            (boost::format("The command '%1%' doesn't accept additional arguments.") % detail::commandSwitchName(*this))
                .str());
    // No storage or no validator counts as valid. onValidate is still called when the validator
    // refused, because both results are computed before they are combined.
    const bool valid =
        !commandStorage_ || !commandStorage_->validator || commandStorage_->validator(*this, externalArguments);
    const bool accepted = onValidate(externalArguments);
    return valid && accepted;
}

} // namespace quelm::option
