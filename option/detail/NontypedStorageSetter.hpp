#pragma once

#include "option/detail/NontypedStorage.hpp"

#include "option/detail/AssignIfChanged.hpp"

#include <string>
#include <utility>

namespace quelm::option::detail {

/// The chaining setters of an option's untyped settings. Strategy names the
/// Target, reaches its record (nontyped) and hears of a real change.
template <class Strategy>
class NontypedStorageSetter {
public:
    using Target = typename Strategy::Target;

    Target& valueName(std::string name) { return assign(&NontypedStorage::valueName, std::move(name)); }
    Target& composing(bool on) { return assign(&NontypedStorage::composing, on); }
    Target& multitoken(bool on) { return assign(&NontypedStorage::multitoken, on); }
    Target& zeroTokens(bool on) { return assign(&NontypedStorage::zeroTokens, on); }
    Target& required(bool on) { return assign(&NontypedStorage::required, on); }

protected:
    ~NontypedStorageSetter() = default;

private:
    template <class Field, class Value>
    Target& assign(Field NontypedStorage::*field, Value&& value) {
        Target& target = static_cast<Target&>(*this);
        if (assignIfChanged(Strategy::nontyped(target).*field, std::forward<Value>(value))) Strategy::changed(target);
        return target;
    }
};

} // namespace quelm::option::detail
