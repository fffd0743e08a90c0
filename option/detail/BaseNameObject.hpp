#pragma once

#include "option/detail/BaseObject.hpp"
#include "option/detail/DisplayName.hpp"
#include "option/detail/NameStorage.hpp"
#include "option/detail/ObjectList.hpp"

#include <boost/make_shared.hpp>
#include <boost/program_options/options_description.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>

namespace quelm::option::detail {

/// What commands and options share: the owner, the name record and the
/// cached description of the object's switch for the command-line library.
/// Object provides createSemantic().
template <class Object, class Map>
class BaseNameObject : public BaseObject<Object, Map> {
public:
    using OptionDescriptionPtr = boost::shared_ptr<boost::program_options::option_description>;

    const NameStorage* findNameStorage() const noexcept { return nameStorage_.get(); }

    /// The name record of a usable object.
    NameStorage& nameStorage() {
        ensureUsable();
        return *nameStorage_;
    }

    bool isUsable() const noexcept { return this->owner() != nullptr && nameStorage_ != nullptr; }

    void ensureUsable() const {
        if (!isUsable()) throwMisuse(displayName(static_cast<const Object&>(*this)));
    }

    /// Built on first use and kept until a change of the object drops it.
    OptionDescriptionPtr getOptionDescription() {
        if (!isUsable() || nameStorage_->boostName.empty() || nameStorage_->disabled)
            throwMisuse(displayName(static_cast<const Object&>(*this)));
        if (!description_) {
            auto semantic = static_cast<Object&>(*this).createSemantic();
            description_ =
                nameStorage_->description.empty()
                    ? boost::make_shared<boost::program_options::option_description>(nameStorage_->boostName.c_str(),
                                                                                     semantic.get())
                    : boost::make_shared<boost::program_options::option_description>(
                          nameStorage_->boostName.c_str(), semantic.get(), nameStorage_->description.c_str());
            semantic.release();
        }
        return description_;
    }

    /// After a change of what a description shows: drops the cached
    /// description and makes the owners rebuild theirs.
    void update() {
        if (this->owner() == nullptr) {
            if (!excluded_ || description_) {
                excluded_ = true;
                throwMisuse(displayName(static_cast<const Object&>(*this)));
            }
            return;
        }
        const bool excluded = !nameStorage_ || nameStorage_->boostName.empty() || nameStorage_->disabled;
        if (excluded != excluded_ || description_) {
            excluded_ = excluded;
            description_.reset();
            this->owner()->resetDescriptions();
        }
    }

protected:
    BaseNameObject(Map* owner, std::unique_ptr<NameStorage> names) noexcept
        : BaseObject<Object, Map>(owner), nameStorage_(std::move(names)) {}
    ~BaseNameObject() = default;

    /// Leaves the owner, if any; a registry ignores an object it does not list.
    void detach() noexcept {
        if (Map* owner = this->owner()) {
            this->setOwner(nullptr);
            leaveOwner(owner, static_cast<const Object&>(*this));
        }
    }

    /// Registers a named object with its owner.
    void attachNamed() {
        if (this->owner() != nullptr && nameStorage_ && !nameStorage_->boostName.empty())
            this->owner()->add(static_cast<Object&>(*this));
    }

    void releaseNames() noexcept {
        description_.reset();
        nameStorage_.reset();
    }

private:
    bool excluded_ = false;
    std::unique_ptr<NameStorage> nameStorage_;
    OptionDescriptionPtr description_;
};

} // namespace quelm::option::detail
