#pragma once

namespace quelm::option::detail {

/// The owner link of a registered object. Only the registry type may change
/// it: it clears the link when it dies first and re-points it when moved.
template <class Object, class Map>
class BaseObject {
public:
    BaseObject(const BaseObject&) = delete;
    BaseObject& operator=(const BaseObject&) = delete;

    Map* owner() const noexcept { return owner_; }

protected:
    explicit BaseObject(Map* owner) noexcept : owner_(owner) {}
    ~BaseObject() = default;

    void setOwner(Map* owner) noexcept { owner_ = owner; }

private:
    friend Map;
    Map* owner_;
};

} // namespace quelm::option::detail
