/*
 * Builds each registry description on first request: getDescription asks the derived
 * fillDescription to add entries to a fresh library description, and keeps the result until a
 * reset drops it.
 */
#include "option/detail/DescriptionMapStorage.hpp"

#include <algorithm>

namespace quelm::option::detail {

DescriptionMapStorage::DescriptionMapStorage(DescriptionMapStorage&& other) noexcept
    : descriptions_{std::move(other.descriptions_[0]), std::move(other.descriptions_[1])} {}

DescriptionMapStorage::~DescriptionMapStorage() = default;

const std::string& DescriptionMapStorage::getDescriptionCaption() const {
    static const std::string none;
    return none;
}

// full picks the slot: false (0) is the normal description, true (1) the full one.
void DescriptionMapStorage::resetDescription(bool full) { descriptions_[full].reset(); }

void DescriptionMapStorage::resetDescriptions() {
    descriptions_[0].reset();
    descriptions_[1].reset();
}

DescriptionMapStorage::DescriptionPtr DescriptionMapStorage::getDescription(unsigned lineLength, bool full) {
    if (descriptions_[full]) return descriptions_[full];
    // A line length below the library default is raised to it; half the width is passed as the
    // minimum description length, e.g. 100 gives 50.
    const unsigned width = std::max(lineLength, Description::m_default_line_length);
    const std::string& caption = getDescriptionCaption();
    auto description = caption.empty() ? std::make_shared<Description>(width, width / 2)
                                       : std::make_shared<Description>(caption, width, width / 2);
    // Cached before filling, so a getDescription call made during fillDescription returns this one
    // instead of building again; the filled result then replaces it.
    descriptions_[full] = description;
    descriptions_[full] = fillDescription(description, width, full);
    return descriptions_[full];
}

} // namespace quelm::option::detail
