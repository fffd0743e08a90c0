/*
 * Builder-style setters for an option's fallback values, fallback providers and value hooks, each
 * returning the derived Target so calls chain. Each setter casts itself to Target and reaches two
 * records through Strategy's static nontyped() and typed(): the nontyped record holds flags and
 * help texts, and the typed record holds values and functions. Setting a value or a provider calls
 * Strategy::changed only when what the help shows changes. Installing a hook only updates its
 * has-flag.
 */
#pragma once

#include "option/detail/TypedStorage.hpp"
#include "option/detail/ValueText.hpp"

#include <utility>

namespace quelm::option::detail {

/// The chaining setters of an option's value settings. Strategy names the
/// Target and the Value type, reaches both records (nontyped, typed) and
/// hears of a change of what the help shows. Installing a function never
/// changes the help.
template <class Strategy>
class TypedStorageSetter {
public:
    using Target = typename Strategy::Target;
    using T = typename Strategy::Value;
    using Storage = TypedStorage<T>;

    Target& defaultValue(T value) { return kindValue(ValueKind::Default, std::move(value)); }
    Target& implicitValue(T value) { return kindValue(ValueKind::Implicit, std::move(value)); }
    Target& defaultValue(typename Storage::Provider provider) {
        return valueProvider(ValueKind::Default, std::move(provider));
    }

    /// A provider replaces a value of that kind set before.
    Target& valueProvider(ValueKind kind, typename Storage::Provider provider) {
        Target& target = static_cast<Target&>(*this);
        NontypedStorage::KindState& state = Strategy::nontyped(target).kind(kind);
        Strategy::typed(target).provider(kind) = std::move(provider);
        state.hasProvider = static_cast<bool>(Strategy::typed(target).provider(kind));
        // The provider drops any fixed value of that kind, and help changes only if one existed.
        const bool had = state.hasValue;
        state.hasValue = false;
        if (had) Strategy::changed(target);
        return target;
    }

    Target& parser(typename Storage::Parser f) {
        return install(&Storage::parser, &NontypedStorage::hasParser, std::move(f));
    }
    Target& notifier(typename Storage::Notifier f) {
        return install(&Storage::notifier, &NontypedStorage::hasNotifier, std::move(f));
    }
    Target& validator(typename Storage::Validator f) {
        return install(&Storage::validator, &NontypedStorage::hasValidator, std::move(f));
    }
    Target& resetter(typename Storage::Resetter f) {
        return install(&Storage::resetter, &NontypedStorage::hasResetter, std::move(f));
    }

protected:
    // Protected and non-virtual, so only the derived Target can destroy this base.
    ~TypedStorageSetter() = default;

private:
    Target& kindValue(ValueKind kind, T value) {
        Target& target = static_cast<Target&>(*this);
        NontypedStorage::KindState& state = Strategy::nontyped(target).kind(kind);
        T& current = Strategy::typed(target).kindValue(kind);
        std::string text = valueText(value);
        // Both the text and the value are compared (T needs operator==); setting default 5 twice
        // notifies changed only once.
        if (!state.hasValue || state.text != text || !(current == value)) {
            current = std::move(value);
            state.text = std::move(text);
            state.hasValue = true;
            Strategy::changed(target);
        }
        return target;
    }

    template <class F>
    Target& install(F Storage::*field, bool NontypedStorage::*flag, F f) {
        Target& target = static_cast<Target&>(*this);
        NontypedStorage& state = Strategy::nontyped(target);
        Storage& typed = Strategy::typed(target);
        typed.*field = std::move(f);
        // The flag mirrors whether the stored function is non-empty, so an empty function
        // uninstalls the hook.
        state.*flag = static_cast<bool>(typed.*field);
        return target;
    }
};

} // namespace quelm::option::detail
