#pragma once

#include <boost/program_options/options_description.hpp>

#include <memory>
#include <string>

namespace quelm::option::detail {

/// The cached descriptions of a registry: a normal one for the help and a
/// full one, which also holds hidden entries, for parsing and the full help.
class DescriptionMapStorage {
public:
    using Description = boost::program_options::options_description;
    using DescriptionPtr = std::shared_ptr<Description>;

    DescriptionMapStorage() = default;
    DescriptionMapStorage(DescriptionMapStorage&& other) noexcept;
    DescriptionMapStorage(const DescriptionMapStorage&) = delete;
    DescriptionMapStorage& operator=(const DescriptionMapStorage&) = delete;
    DescriptionMapStorage& operator=(DescriptionMapStorage&&) = delete;
    virtual ~DescriptionMapStorage();

    virtual const std::string& getDescriptionCaption() const;
    /// Adds the visible entries to a fresh description and returns the one to cache.
    virtual DescriptionPtr fillDescription(DescriptionPtr description, unsigned width, bool full) = 0;
    virtual void resetDescription(bool full);
    virtual void resetDescriptions();

    /// The cached description of that kind, built on first request. The
    /// cache ignores the line length: it holds until something drops it.
    DescriptionPtr getDescription(unsigned lineLength, bool full);
    bool hasDescription(bool full) const { return descriptions_[full] != nullptr; }
    bool hasDescriptions() const { return hasDescription(false) || hasDescription(true); }

private:
    DescriptionPtr descriptions_[2];
};

} // namespace quelm::option::detail
