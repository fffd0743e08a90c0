/*
 * Gives a derived Target chaining setters that write straight into the CommandStorage that
 * Strategy::actions reaches, each handing the Target back for the next call. Unlike the name and
 * untyped setters, assign sets the field every time and tells the Strategy of no change.
 */
#pragma once

#include "option/detail/CommandStorage.hpp"

#include <string>
#include <utility>

namespace quelm::option::detail {

/// The chaining setters of a command's action record, one per field. None of
/// them changes what a description shows.
template <class Strategy>
class CommandStorageSetter {
public:
    using Target = typename Strategy::Target;

    Target& helpText(std::string text) { return assign(&CommandStorage::helpText, std::move(text)); }
    Target& fullHelpText(std::string text) { return assign(&CommandStorage::fullHelpText, std::move(text)); }
    Target& acceptsExternalArguments(bool on) { return assign(&CommandStorage::acceptsExternalArguments, on); }
    Target& selector(CommandStorage::Selector f) { return assign(&CommandStorage::selector, std::move(f)); }
    Target& validator(CommandStorage::Validator f) { return assign(&CommandStorage::validator, std::move(f)); }
    Target& executor(CommandStorage::Executor f) { return assign(&CommandStorage::executor, std::move(f)); }
    Target& resetter(CommandStorage::Resetter f) { return assign(&CommandStorage::resetter, std::move(f)); }

protected:
    // Protected, so no setter object stands alone or is deleted through this base; assign's
    // static_cast needs *this to be a Target.
    ~CommandStorageSetter() = default;

private:
    template <class Field, class Value>
    Target& assign(Field CommandStorage::*field, Value&& value) {
        Target& target = static_cast<Target&>(*this);
        Strategy::actions(target).*field = std::forward<Value>(value);
        return target;
    }
};

} // namespace quelm::option::detail
