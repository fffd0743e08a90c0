/*
 * Defines the option whose parsed value has a fixed type T. A BaseTypedOption holds three records:
 * names and untyped settings through NontypedOption, plus a typed record with the value, the
 * fallbacks, providers, validator and resetter, created on first write. The inherited setters
 * reach these records through TypedOptionStrategy, which calls ensureUsable before touching
 * settings or the typed record and calls update after a change. Fallbacks are read through
 * obtainKindValue, which caches a provider's result, and every write goes through markAssigned,
 * which drops the comparison flags that isValueOfKind caches. TypedOption only moves a builder's
 * records in and then attaches to its owner.
 */
#pragma once

#include "option/Errors.hpp"
#include "option/NontypedOption.hpp"
#include "option/NontypedProperty.hpp"
#include "option/TypedProperty.hpp"
#include "option/detail/DisplayName.hpp"
#include "option/detail/NameStorageSetter.hpp"
#include "option/detail/NontypedStorageSetter.hpp"
#include "option/detail/TypedSemantic.hpp"
#include "option/detail/TypedStorage.hpp"
#include "option/detail/TypedStorageSetter.hpp"

#include <boost/format.hpp>

#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace quelm::option {

template <class T>
class TypedOption;

namespace detail {

/// How the setters reach a finished option: only a usable option may be
/// changed, and a change of what the help shows drops cached descriptions.
template <class T>
struct TypedOptionStrategy {
    using Target = TypedOption<T>;
    using Value = T;
    // Names are reached without ensureUsable, unlike the other two records.
    static NameStorage& names(Target& option) { return option.nameStorage(); }
    static NontypedStorage& nontyped(Target& option) {
        option.ensureUsable();
        return option.nontypedStorage();
    }
    static TypedStorage<T>& typed(Target& option) {
        option.ensureUsable();
        return option.typedStorage();
    }
    static void changed(Target& option) { option.update(); }
};

// Only Default is spelled "default"; every other kind reads "implicit" in messages.
inline const char* kindName(ValueKind kind) { return kind == ValueKind::Default ? "default" : "implicit"; }

/// An option whose parsed value has type T.
template <class T>
class BaseTypedOption : public NontypedOption,
                        public NameStorageSetter<TypedOptionStrategy<T>>,
                        public NontypedStorageSetter<TypedOptionStrategy<T>>,
                        public TypedStorageSetter<TypedOptionStrategy<T>> {
public:
    ~BaseTypedOption() override { typedStorage_.reset(); }

    // Null until typedStorage() or a builder creates the record; the const members test this
    // pointer instead of creating the record.
    const TypedStorage<T>* findTypedStorage() const noexcept { return typedStorage_.get(); }
    /// The typed record, created on first use.
    TypedStorage<T>& typedStorage() {
        if (!typedStorage_) typedStorage_ = std::make_unique<TypedStorage<T>>();
        return *typedStorage_;
    }

    /// The value of the current pass.
    const T& value() const {
        // Throws both when no pass assigned a value and when the typed record never existed, e.g.
        // "The option '--services' has an undefined value."
        if (!isAssigned() || !typedStorage_)
            throw WrongUsageError(
                (boost::format("The option '%1%' has an undefined value.") % optionSwitchName(*this)).str());
        return typedStorage_->value;
    }

    // Writes through typedStorage(), so the record appears on demand; the result is the
    // most-derived TypedOption, for chaining.
    TypedOption<T>& setValue(T value) {
        ensureUsable();
        typedStorage().value = std::move(value);
        markAssigned();
        return static_cast<TypedOption<T>&>(*this);
    }

    // True for a stored value or an installed provider, even if that provider has never run.
    bool hasDefault() const { return hasKind(ValueKind::Default); }
    bool hasImplicit() const { return hasKind(ValueKind::Implicit); }

    /// The fallback value of that kind; a provider runs once and its value is kept.
    const T& kindValue(ValueKind kind) {
        // No typed record means nothing to look up, which is reported as misuse rather than as a
        // missing fallback.
        if (!typedStorage_) throwOptionMisuse(*this);
        if (const T* value = obtainKindValue(kind)) return *value;
        throwNoKindValue(kind);
    }

    /// The same without keeping what a provider computes.
    T kindValue(ValueKind kind) const {
        const NontypedStorage* settings = findNontypedStorage();
        if (!typedStorage_ || settings == nullptr) throwOptionMisuse(*this);
        // A stored value wins over a provider; without caching, the provider runs on every const
        // call and its text is dropped.
        if (settings->kind(kind).hasValue) return typedStorage_->kindValues[static_cast<unsigned>(kind)];
        if (settings->kind(kind).hasProvider)
            return std::get<0>(typedStorage_->providers[static_cast<unsigned>(kind)](*this));
        throwNoKindValue(kind);
    }

    /// The stored value of that kind, else the provider's (then stored), else null.
    const T* obtainKindValue(ValueKind kind) {
        NontypedStorage::KindState& state = nontypedStorage().kind(kind);
        TypedStorage<T>& typed = typedStorage();
        // The provider runs only while no value is stored; value and help text are then kept and
        // hasValue set, so later calls reuse them.
        if (!state.hasValue && state.hasProvider) {
            std::tuple<T, std::string> provided = typed.provider(kind)(*this);
            typed.kindValue(kind) = std::move(std::get<0>(provided));
            state.text = std::move(std::get<1>(provided));
            state.hasValue = true;
        }
        return state.hasValue ? &typed.kindValue(kind) : nullptr;
    }

    // Hands this option to a TypedSemantic, which the boost::program_options parser then uses for
    // this option.
    std::unique_ptr<boost::program_options::value_semantic> createSemantic() override {
        ensureUsable();
        return std::make_unique<TypedSemantic<BaseTypedOption<T>, T>>(*this);
    }

    /// With a validator installed, its answer on the current value.
    bool isSpecified() const override {
        ensureUsable();
        const NontypedStorage* settings = findNontypedStorage();
        if (settings == nullptr) return false;
        // A validator needs the typed record, since it lives there; without either,
        // NontypedOption's own rule decides, e.g. a validator of !value.empty() makes an empty
        // list unspecified.
        if (settings->hasValidator && typedStorage_) return typedStorage_->validator(*this, typedStorage_->value);
        return NontypedOption::isSpecified();
    }

    void resetValue() override {
        const NontypedStorage* settings = findNontypedStorage();
        // The resetter runs only when one is installed and a value was assigned; otherwise the
        // value stays untouched.
        if (settings != nullptr && settings->hasResetter && settings->assigned && typedStorage_)
            typedStorage_->resetter(*this, typedStorage_->value);
    }

    bool hasOtherType(const std::type_info& type) const override { return typeid(T) != type; }

    bool isValueOfKind(ValueKind kind) const override {
        ensureUsable();
        const NontypedStorage* settings = findNontypedStorage();
        if (settings == nullptr || !typedStorage_) return false;
        const NontypedStorage::KindState& state = settings->kind(kind);
        // Reuses a comparison the non-const overload cached; otherwise it compares without
        // caching, and an unassigned option never matches.
        if (state.sameAsValueKnown) return state.sameAsValue;
        return settings->assigned && typedStorage_->value == kindValue(kind);
    }

    bool isValueOfKind(ValueKind kind) override {
        NontypedStorage::KindState& state = nontypedStorage().kind(kind);
        if (state.sameAsValueKnown) return state.sameAsValue;
        // False is cached before the check, so an unassigned option stays "not matching" until
        // markAssigned forgets it; if kindValue throws for a missing fallback, that false also
        // stays cached.
        state.sameAsValue = false;
        state.sameAsValueKnown = true;
        if (!typedStorage_ || !isAssigned()) return false;
        state.sameAsValue = typedStorage_->value == kindValue(kind);
        return state.sameAsValue;
    }

    NontypedOption& assignFrom(const NontypedOption& source) override {
        // hasOtherType is virtual, so the source's own T is checked before the downcast; the
        // source must hold a value, or value() throws.
        if (source.hasOtherType(typeid(T)))
            throw InvalidTypeError(
                (boost::format("Invalid type-conversion of the option '%1%'.") % optionSwitchName(source)).str());
        T value = static_cast<const BaseTypedOption<T>&>(source).value();
        typedStorage().value = std::move(value);
        // The copy counts as assigned but not given, and the test shows isSpecified false right
        // after it.
        markAssigned();
        return *this;
    }

protected:
    // The typed record may arrive null from an untyped builder and is then created on first write.
    BaseTypedOption(OptionMap* owner, std::unique_ptr<NameStorage> names, std::unique_ptr<NontypedStorage> settings,
                    std::unique_ptr<TypedStorage<T>> typed) noexcept
        : NontypedOption(owner, std::move(names), std::move(settings)), typedStorage_(std::move(typed)) {}

private:
    bool hasKind(ValueKind kind) const {
        const NontypedStorage* settings = findNontypedStorage();
        return settings != nullptr && (settings->kind(kind).hasValue || settings->kind(kind).hasProvider);
    }

    // The shared end of every write: assigned set, given cleared, and cached fallback comparisons
    // dropped since the value changed.
    void markAssigned() {
        NontypedStorage& settings = nontypedStorage();
        settings.assigned = true;
        settings.given = false;
        settings.forgetSameAsValue();
    }

    [[noreturn]] void throwNoKindValue(ValueKind kind) const {
        // The arguments are numbered so the kind word lands after the name: "The option
        // '--services' doesn't have implicit value."
        throw WrongUsageError(
            (boost::format("The option '%2%' doesn't have %1% value.") % kindName(kind) % optionSwitchName(*this))
                .str());
    }

    std::unique_ptr<TypedStorage<T>> typedStorage_;
};

} // namespace detail

/// An option with a value of type T, built from a builder; it joins its
/// owner's registry when it has a name.
template <class T>
class TypedOption final : public detail::BaseTypedOption<T> {
public:
    explicit TypedOption(TypedProperty<T>&& property)
        : detail::BaseTypedOption<T>(property.use(), property.takeNames(), property.takeSettings(),
                                     property.takeTyped()) {
        // Attaching after the base is built lets the owner see a complete option; the tests show
        // options without names are not added.
        this->attach();
    }

    explicit TypedOption(NontypedProperty&& property)
        : detail::BaseTypedOption<T>(property.use(), property.takeNames(), property.takeSettings(), nullptr) {
        this->attach();
    }
};

} // namespace quelm::option
