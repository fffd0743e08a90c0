/*
 * Holds the name and settings records of an option builder and gives it the chaining setters that
 * write to them. PropertyStrategy sends each setter straight to the builder's own records and does
 * nothing on a change, because nothing has been built yet that needs updating. The records are
 * created on first access, and takeNames and takeSettings move them out to the option being built.
 */
#pragma once

#include "option/detail/BaseProperty.hpp"
#include "option/detail/NameStorage.hpp"
#include "option/detail/NameStorageSetter.hpp"
#include "option/detail/NontypedStorage.hpp"
#include "option/detail/NontypedStorageSetter.hpp"
#include "option/detail/OptionMap.hpp"

#include <memory>

namespace quelm::option::detail {

/// How the setters reach a builder's records; a builder only records.
template <class Property, class T = void>
struct PropertyStrategy {
    using Target = Property;
    using Value = T;
    static NameStorage& names(Property& property) { return property.nameStorage(); }
    static NontypedStorage& nontyped(Property& property) { return property.nontypedStorage(); }
    static auto& typed(Property& property) { return property.typedStorage(); }
    // A builder has no cached description or registry entry to refresh, so a change needs no
    // follow-up.
    static void changed(Property&) {}
};

/// The records that every option builder holds, whatever its value type.
template <class Property, class T = void>
class BaseNontypedProperty : public BaseProperty<Property, OptionMap>,
                             public NameStorageSetter<PropertyStrategy<Property, T>>,
                             public NontypedStorageSetter<PropertyStrategy<Property, T>> {
public:
    NameStorage& nameStorage() {
        // Created lazily, so a builder that never touches its names hands over a null record, and
        // the option built from it counts as unnamed.
        if (!nameStorage_) nameStorage_ = std::make_unique<NameStorage>();
        return *nameStorage_;
    }

    NontypedStorage& nontypedStorage() {
        if (!nontypedStorage_) nontypedStorage_ = std::make_unique<NontypedStorage>();
        return *nontypedStorage_;
    }

    /// Hand the records over to the option being built.
    std::unique_ptr<NameStorage> takeNames() noexcept { return std::move(nameStorage_); }
    // After either take the pointer is null, so the next accessor call creates a fresh empty
    // record.
    std::unique_ptr<NontypedStorage> takeSettings() noexcept { return std::move(nontypedStorage_); }
    using BaseProperty<Property, OptionMap>::use;

protected:
    explicit BaseNontypedProperty(OptionMap* owner) noexcept : BaseProperty<Property, OptionMap>(owner) {}

    /// The letter is the first character of letter; "" gives none.
    BaseNontypedProperty(OptionMap* owner, const char* longName, const char* letter)
        : BaseProperty<Property, OptionMap>(owner) {
        // A null longName becomes "" and a null or empty letter becomes 0; for "a" the letter is
        // 'a'.
        nameStorage().setNames(longName != nullptr ? longName : "", letter != nullptr ? letter[0] : 0);
    }

    BaseNontypedProperty(OptionMap* owner, std::unique_ptr<NameStorage> names,
                         std::unique_ptr<NontypedStorage> settings) noexcept
        : BaseProperty<Property, OptionMap>(owner), nameStorage_(std::move(names)),
          nontypedStorage_(std::move(settings)) {}

    BaseNontypedProperty(BaseNontypedProperty&&) noexcept = default;
    ~BaseNontypedProperty() = default;

private:
    std::unique_ptr<NameStorage> nameStorage_;
    std::unique_ptr<NontypedStorage> nontypedStorage_;
};

} // namespace quelm::option::detail
