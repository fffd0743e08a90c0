#pragma once

#include "option/detail/NameStorage.hpp"

#include "option/detail/AssignIfChanged.hpp"

#include <string>
#include <utility>

namespace quelm::option::detail {

/// The chaining setters of a name record. Strategy names the Target, reaches
/// its record (names) and hears of a real change (changed), after which a
/// finished object refreshes its descriptions; a builder does nothing.
template <class Strategy>
class NameStorageSetter {
public:
    using Target = typename Strategy::Target;

    Target& description(std::string text) { return assign(&NameStorage::description, std::move(text)); }
    Target& fullDescription(std::string text) { return assign(&NameStorage::fullDescription, std::move(text)); }
    Target& hidden(bool on) { return assign(&NameStorage::hidden, on); }
    Target& disabled(bool on) { return assign(&NameStorage::disabled, on); }

    Target& longName(std::string name) {
        if (Strategy::names(target()).setLongName(std::move(name))) Strategy::changed(target());
        return target();
    }

    Target& shortName(char letter) {
        if (Strategy::names(target()).setShortName(letter)) Strategy::changed(target());
        return target();
    }

protected:
    ~NameStorageSetter() = default;

private:
    Target& target() { return static_cast<Target&>(*this); }

    template <class Field, class Value>
    Target& assign(Field NameStorage::*field, Value&& value) {
        if (assignIfChanged(Strategy::names(target()).*field, std::forward<Value>(value))) Strategy::changed(target());
        return target();
    }
};

} // namespace quelm::option::detail
