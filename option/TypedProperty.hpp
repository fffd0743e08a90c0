#pragma once

#include "option/detail/BaseNontypedProperty.hpp"
#include "option/detail/TypedStorage.hpp"
#include "option/detail/TypedStorageSetter.hpp"

#include <memory>
#include <type_traits>

namespace quelm::option {

class NontypedProperty;

/// The builder of an option whose value type is fixed.
template <class T>
class TypedProperty : public detail::BaseNontypedProperty<TypedProperty<T>, T>,
                      public detail::TypedStorageSetter<detail::PropertyStrategy<TypedProperty<T>, T>> {
    using Base = detail::BaseNontypedProperty<TypedProperty<T>, T>;
    using Setter = detail::TypedStorageSetter<detail::PropertyStrategy<TypedProperty<T>, T>>;

public:
    /// For bool, a switch: default false, implicit true, no token.
    TypedProperty(detail::OptionMap* owner, const char* longName, const char* letter = "")
        : Base(owner, longName, letter) {
        if constexpr (std::is_same<T, bool>::value) Setter::defaultValue(false).implicitValue(true).zeroTokens(true);
    }

    /// Takes over the content of an untyped builder.
    explicit TypedProperty(NontypedProperty&& from);

    TypedProperty(TypedProperty&&) noexcept = default;

    detail::TypedStorage<T>& typedStorage() {
        if (!typedStorage_) typedStorage_ = std::make_unique<detail::TypedStorage<T>>();
        return *typedStorage_;
    }

    std::unique_ptr<detail::TypedStorage<T>> takeTyped() noexcept { return std::move(typedStorage_); }

private:
    std::unique_ptr<detail::TypedStorage<T>> typedStorage_;
};

} // namespace quelm::option
