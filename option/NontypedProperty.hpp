#pragma once

#include "option/TypedProperty.hpp"
#include "option/detail/BaseNontypedProperty.hpp"

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace quelm::option {

class NontypedOption;

namespace detail {

/// The value type that a fallback value of type V gives an option.
template <class V>
using SettingType = std::conditional_t<std::is_convertible<V, const char*>::value, std::string, V>;

} // namespace detail

/// The builder of an option whose value type is still open. A typed setting
/// moves its content into a TypedProperty<T> of the type that the setting's
/// value or function names, and applies the setting there.
class NontypedProperty : public detail::BaseNontypedProperty<NontypedProperty> {
public:
    explicit NontypedProperty(detail::OptionMap* owner) : BaseNontypedProperty(owner) {}
    NontypedProperty(detail::OptionMap* owner, const char* longName, const char* letter)
        : BaseNontypedProperty(owner, longName, letter) {}
    NontypedProperty(NontypedProperty&&) noexcept = default;

    template <class V>
    TypedProperty<detail::SettingType<V>> defaultValue(V value) {
        return std::move(typed<detail::SettingType<V>>().defaultValue(std::move(value)));
    }

    template <class V>
    TypedProperty<detail::SettingType<V>> implicitValue(V value) {
        return std::move(typed<detail::SettingType<V>>().implicitValue(std::move(value)));
    }

    template <class T>
    TypedProperty<T> defaultValue(std::tuple<T, std::string> (*provider)(const NontypedOption&)) {
        return std::move(typed<T>().defaultValue(provider));
    }

    template <class T>
    TypedProperty<T> valueProvider(detail::ValueKind kind,
                                   std::tuple<T, std::string> (*provider)(const NontypedOption&)) {
        return std::move(typed<T>().valueProvider(kind, provider));
    }

    template <class T>
    TypedProperty<T> parser(void (*f)(const NontypedOption&, T&, const std::vector<std::string>&)) {
        return std::move(typed<T>().parser(f));
    }

    template <class T>
    TypedProperty<T> notifier(void (*f)(const NontypedOption&, T&)) {
        return std::move(typed<T>().notifier(f));
    }

    template <class T>
    TypedProperty<T> validator(bool (*f)(const NontypedOption&, const T&)) {
        return std::move(typed<T>().validator(f));
    }

private:
    template <class T>
    TypedProperty<T> typed() {
        return TypedProperty<T>(std::move(*this));
    }
};

template <class T>
TypedProperty<T>::TypedProperty(NontypedProperty&& from) : Base(from.owner(), from.takeNames(), from.takeSettings()) {
    from.use();
}

} // namespace quelm::option
