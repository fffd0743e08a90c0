/*
 * Connects the command-line library's value steps to an option's own storage. The constructor
 * copies the option's flags onto the library's typed_value, whose target is the option's typed
 * value. During a parse, xparse turns each occurrence's tokens into the value or takes the
 * implicit value. For an absent option, apply_default fills in the default. Afterwards notify
 * delivers the value, marks the option assigned and runs the user's notifier and then the
 * validator. name() fills the fallback texts in only when help asks, so help shows them.
 */
#pragma once

#include "option/detail/NontypedStorage.hpp"

#include <boost/any.hpp>
#include <boost/program_options/errors.hpp>
#include <boost/program_options/value_semantic.hpp>

#include <string>
#include <type_traits>
#include <vector>

namespace quelm::option::detail {

/// The value semantic that ties the command-line library's steps to an
/// option: the parsed value lands in the option, fallbacks come from it (and
/// its providers), and its parser, notifier and validator run in their place.
/// The library declares these steps const; they change the option, not the
/// semantic, except for the help texts that name() fills in.
template <class Option, class T>
class TypedSemantic : public boost::program_options::typed_value<T, char> {
    using Base = boost::program_options::typed_value<T, char>;

public:
    // Base keeps a pointer to the option's typed value and notify writes through it, so the option
    // must outlive this semantic.
    explicit TypedSemantic(Option& option) : Base(&option.typedStorage().value), option_(&option) {
        // With no nontyped settings the library's defaults stay: one token per occurrence,
        // optional, and no value name.
        if (const NontypedStorage* settings = option.findNontypedStorage()) {
            if (settings->composing) Base::composing();
            if (settings->multitoken) Base::multitoken();
            if (settings->zeroTokens) Base::zero_tokens();
            if (settings->required) Base::required();
            if (!settings->valueName.empty()) Base::value_name(settings->valueName);
        }
    }

    std::string name() const override {
        // Fallbacks are obtained only when the option has one, and obtaining one may run a
        // provider; the library's setters are non-const, hence the const_cast.
        if (option_->hasDefault() || option_->hasImplicit()) {
            auto* self = const_cast<TypedSemantic*>(this);
            const NontypedStorage& settings = option_->nontypedStorage();
            if (const T* value = option_->obtainKindValue(ValueKind::Default))
                self->Base::default_value(*value, settings.kind(ValueKind::Default).text);
            if (const T* value = option_->obtainKindValue(ValueKind::Implicit))
                self->Base::implicit_value(*value, settings.kind(ValueKind::Implicit).text);
        }
        return Base::name();
    }

    /// A value carried over from another command counts as given.
    bool is_required() const override { return !option_->isAssigned() && option_->nontypedStorage().required; }

    // The library calls this for an option absent from the command line; false leaves it out of
    // the variables map.
    bool apply_default(boost::any& store) const override {
        if (!option_->hasDefault()) return false;
        if (store.empty()) store = T();
        const T* value = option_->obtainKindValue(ValueKind::Default);
        // No default can be obtained, so nothing counts as stored.
        if (value == nullptr) return false;
        store = *value;
        // Records, as known, that the value now equals the default.
        markSameAs(ValueKind::Default);
        return true;
    }

    void notify(const boost::any& store) const override {
        Base::notify(store);
        // Set before the hooks run, so a validator that throws still leaves the option marked
        // assigned.
        option_->nontypedStorage().assigned = true;
        auto& typed = option_->typedStorage();
        // The notifier may rewrite the value in place, and the validator then checks the rewritten
        // value.
        if (typed.notifier) typed.notifier(*option_, typed.value);
        // The validator's bool result is ignored; only a throw refuses the value.
        if (typed.validator) typed.validator(*option_, typed.value);
    }

    void xparse(boost::any& store, const std::vector<std::string>& tokens) const override {
        namespace po = boost::program_options;
        NontypedStorage& settings = option_->nontypedStorage();
        // An occurrence with no tokens takes the implicit value when the option has one.
        const bool implicit = tokens.empty() && option_->hasImplicit();
        // Single-value options throw multiple_occurrences on a second occurrence, and need exactly
        // one token (or none when zeroTokens allows); multitoken options skip both checks, so
        // occurrences accumulate in one store.
        if (!settings.multitoken) {
            po::validators::check_first_occurrence(store);
            if (!implicit) po::validators::get_single_string(tokens, settings.zeroTokens);
        }
        if (implicit) {
            takeImplicit(store);
            return;
        }
        settings.given = true;
        // An explicit value no longer matches any fallback recorded before.
        settings.forgetSameAsValue();
        auto& typed = option_->typedStorage();
        // A custom parser replaces the library's conversion and the unsigned check, and it gets
        // the value built so far, so it runs once per occurrence.
        if (typed.parser) {
            if (store.empty()) store = T();
            typed.parser(*option_, boost::any_cast<T&>(store), tokens);
            return;
        }
        // Only unsigned int gets the sign check; other unsigned types go straight to the library.
        if constexpr (std::is_same<T, unsigned int>::value) refuseNegative(tokens);
        Base::xparse(store, tokens);
    }

private:
    void takeImplicit(boost::any& store) const {
        if (store.empty()) store = T();
        if (const T* value = option_->obtainKindValue(ValueKind::Implicit)) store = *value;
        option_->nontypedStorage().given = true;
        markSameAs(ValueKind::Implicit);
    }

    void markSameAs(ValueKind kind) const {
        NontypedStorage::KindState& state = option_->nontypedStorage().kind(kind);
        state.sameAsValue = true;
        state.sameAsValueKnown = true;
    }

    /// The library's number conversion wraps "-1" round to a huge unsigned value.
    static void refuseNegative(const std::vector<std::string>& tokens) {
        // Leading whitespace is skipped before the sign test, so "-1", " -5" and "-0" all throw,
        // while an all-blank token is left to the library.
        for (const std::string& token : tokens) {
            const auto first = token.find_first_not_of(" \t\n\v\f\r");
            if (first != std::string::npos && token[first] == '-')
                boost::throw_exception(boost::program_options::invalid_option_value(token));
        }
    }

    // Not owned; the option owns the storage this semantic writes into.
    Option* option_;
};

} // namespace quelm::option::detail
