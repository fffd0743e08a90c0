#pragma once

#include "option/detail/BaseNameObject.hpp"
#include "option/detail/NontypedStorage.hpp"
#include "option/detail/OptionMap.hpp"

#include <boost/program_options/value_semantic.hpp>

#include <memory>
#include <typeinfo>

namespace quelm::option {

/// The part of an option that does not depend on its value type: owner,
/// names, untyped settings and the state of the current pass. The value and
/// the functions on it live in TypedOption<T>.
class NontypedOption : public detail::BaseNameObject<NontypedOption, detail::OptionMap> {
public:
    NontypedOption(const NontypedOption&) = delete;
    NontypedOption& operator=(const NontypedOption&) = delete;
    virtual ~NontypedOption();

    /// The value semantic through which the command-line library reaches the option.
    virtual std::unique_ptr<boost::program_options::value_semantic> createSemantic() = 0;
    /// Registers a named option with its owner.
    virtual void attach();
    /// Whether the option was given on the command line in this pass.
    virtual bool isSpecified() const;
    virtual void resetValue() = 0;
    /// True when the value type is NOT type.
    virtual bool hasOtherType(const std::type_info& type) const = 0;
    /// Whether the current value equals the fallback value of that kind.
    virtual bool isValueOfKind(detail::ValueKind kind) const = 0;
    virtual bool isValueOfKind(detail::ValueKind kind) = 0;
    /// Takes over another option's value: assigned, not given.
    virtual NontypedOption& assignFrom(const NontypedOption& source) = 0;

    const detail::NontypedStorage* findNontypedStorage() const noexcept { return nontypedStorage_.get(); }
    /// The untyped record, created on first use.
    detail::NontypedStorage& nontypedStorage();

    /// Whether a value was assigned in this pass.
    bool isAssigned() const noexcept { return nontypedStorage_ && nontypedStorage_->assigned; }

protected:
    NontypedOption(detail::OptionMap* owner, std::unique_ptr<detail::NameStorage> names,
                   std::unique_ptr<detail::NontypedStorage> settings) noexcept;

private:
    std::unique_ptr<detail::NontypedStorage> nontypedStorage_;
};

} // namespace quelm::option
