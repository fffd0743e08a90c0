#pragma once

#include "option/detail/NontypedStorage.hpp"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace quelm::option {

class NontypedOption;

namespace detail {

/// The value of an option and the functions that work on it.
template <class T>
struct TypedStorage {
    /// Computes a fallback value and its help text, at most once per option.
    using Provider = std::function<std::tuple<T, std::string>(const NontypedOption&)>;
    /// Turns the tokens of one occurrence into the value, in place of the library.
    using Parser = std::function<void(const NontypedOption&, T&, const std::vector<std::string>&)>;
    /// May rewrite the delivered value.
    using Notifier = std::function<void(const NontypedOption&, T&)>;
    /// Refuses a value by throwing.
    using Validator = std::function<bool(const NontypedOption&, const T&)>;
    using Resetter = std::function<void(const NontypedOption&, T&)>;

    T value{};
    T kindValues[2]{};
    Provider providers[2];
    Parser parser;
    Notifier notifier;
    Validator validator;
    Resetter resetter;

    T& kindValue(ValueKind k) { return kindValues[static_cast<unsigned>(k)]; }
    Provider& provider(ValueKind k) { return providers[static_cast<unsigned>(k)]; }
};

} // namespace detail
} // namespace quelm::option
