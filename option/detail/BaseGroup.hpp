#pragma once

#include "option/detail/BaseObject.hpp"
#include "option/detail/CaptionStorage.hpp"
#include "option/detail/DisplayName.hpp"
#include "option/detail/ObjectList.hpp"

#include <memory>

namespace quelm::option::detail {

/// What command groups and option groups share: the owner and the caption.
template <class Group, class Map>
class BaseGroup : public BaseObject<Group, Map> {
public:
    const CaptionStorage* findCaptionStorage() const noexcept { return captionStorage_.get(); }

    /// The caption record of a group that has an owner, created on first use.
    CaptionStorage& captionStorage() {
        ensureOwner();
        if (!captionStorage_) captionStorage_ = std::make_unique<CaptionStorage>();
        return *captionStorage_;
    }

    void ensureOwner() const {
        if (this->owner() == nullptr) throwMisuse(displayName(static_cast<const Group&>(*this)));
    }

protected:
    BaseGroup(Map* owner, std::unique_ptr<CaptionStorage> captions) noexcept
        : BaseObject<Group, Map>(owner), captionStorage_(std::move(captions)) {}
    ~BaseGroup() = default;

    bool isNamed() const noexcept { return captionStorage_ && !captionStorage_->caption.empty(); }

    /// The caption record of a group that has an owner and one.
    const CaptionStorage& ownedCaptions() const {
        ensureOwner();
        if (!captionStorage_) throwMisuse(displayName(static_cast<const Group&>(*this)));
        return *captionStorage_;
    }

    void attachNamed() {
        if (this->owner() != nullptr && isNamed()) this->owner()->add(static_cast<Group&>(*this));
    }

    /// Leaves the owner; an owner that does not list the group ignores it.
    void detach() noexcept {
        if (Map* owner = this->owner()) {
            this->setOwner(nullptr);
            leaveOwner(owner, static_cast<const Group&>(*this));
        }
    }

    std::unique_ptr<CaptionStorage>& captionRecord() noexcept { return captionStorage_; }

private:
    std::unique_ptr<CaptionStorage> captionStorage_;
};

/// The builder of a group: owner and caption record.
template <class Property, class Map>
class BaseGroupProperty {
public:
    Map* owner() const noexcept { return owner_; }
    bool used() const noexcept { return used_; }

    CaptionStorage& captionStorage() {
        if (!captionStorage_) captionStorage_ = std::make_unique<CaptionStorage>();
        return *captionStorage_;
    }

    /// Hands owner and record to the group being built.
    Map* use() noexcept {
        used_ = true;
        return owner_;
    }
    std::unique_ptr<CaptionStorage> takeCaptions() noexcept { return std::move(captionStorage_); }

protected:
    BaseGroupProperty(Map* owner, const char* caption) : owner_(owner) {
        captionStorage().caption = caption != nullptr ? caption : "";
    }
    BaseGroupProperty(BaseGroupProperty&&) noexcept = default;
    ~BaseGroupProperty() = default;

private:
    Map* owner_;
    bool used_ = false;
    std::unique_ptr<CaptionStorage> captionStorage_;
};

template <class Property>
struct GroupPropertyStrategy {
    using Target = Property;
    static CaptionStorage& captions(Property& property) { return property.captionStorage(); }
    static void changed(Property&) {}
};

template <class Group>
struct GroupStrategy {
    using Target = Group;
    static CaptionStorage& captions(Group& group) { return group.captionStorage(); }
    static void changed(Group& group) { group.captionChanged(); }
};

} // namespace quelm::option::detail
