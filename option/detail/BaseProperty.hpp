#pragma once

namespace quelm::option::detail {

/// What every builder holds besides its records: the registry that the built
/// object joins, and whether an object was built from it.
template <class Property, class Map>
class BaseProperty {
public:
    Map* owner() const noexcept { return owner_; }
    bool used() const noexcept { return used_; }

protected:
    explicit BaseProperty(Map* owner) noexcept : owner_(owner) {}
    BaseProperty(BaseProperty&&) noexcept = default;
    ~BaseProperty() = default;

    /// Hands the owner to the object being built and marks the builder used.
    Map* use() noexcept {
        used_ = true;
        return owner_;
    }

private:
    Map* owner_;
    bool used_ = false;
};

} // namespace quelm::option::detail
