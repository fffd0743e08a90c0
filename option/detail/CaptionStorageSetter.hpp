#pragma once

#include "option/detail/CaptionStorage.hpp"

#include "option/detail/AssignIfChanged.hpp"

#include <string>
#include <utility>

namespace quelm::option::detail {

/// The chaining setters of a caption record, one per field. Strategy names
/// the Target, reaches its record (captions) and hears of a real change.
template <class Strategy>
class CaptionStorageSetter {
public:
    using Target = typename Strategy::Target;

    Target& caption(std::string text) { return assign(&CaptionStorage::caption, std::move(text)); }
    Target& disabled(bool on) { return assign(&CaptionStorage::disabled, on); }
    Target& hidden(bool on) { return assign(&CaptionStorage::hidden, on); }
    Target& canBeSpecifiedTogether(bool on) { return assign(&CaptionStorage::canBeSpecifiedTogether, on); }

protected:
    ~CaptionStorageSetter() = default;

private:
    Target& target() { return static_cast<Target&>(*this); }

    template <class Field, class Value>
    Target& assign(Field CaptionStorage::*field, Value&& value) {
        if (assignIfChanged(Strategy::captions(target()).*field, std::forward<Value>(value)))
            Strategy::changed(target());
        return target();
    }
};

} // namespace quelm::option::detail
