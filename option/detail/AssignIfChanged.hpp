#pragma once

#include <utility>

namespace quelm::option::detail {

/// Stores a value unless it is already there; answers whether it changed.
/// The setters refresh descriptions only after a real change.
template <class Field, class Value>
bool assignIfChanged(Field& current, Value&& value) {
    if (current == value) return false;
    current = std::forward<Value>(value);
    return true;
}

} // namespace quelm::option::detail
