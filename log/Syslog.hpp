#pragma once

#include <memory>

#include "log/DeviceInfoSetter.hpp"

namespace quelm::log {

/// Log records sent to the system logger, each with the priority that its
/// severity maps to. The system logger stamps the time itself and gets the
/// severity as the priority, so a line keeps only the record number, the
/// process and thread ids and the scope tag of the header fields.
class Syslog : public DeviceInfoSetter<Syslog> {
public:
    /// `facility` is a syslog(3) facility code, e.g. LOG_USER (8).
    explicit Syslog(int facility);
    ~Syslog() override;

    int facility() const;

protected:
    bool update() override;
    bool filterHeader(Header header, bool on) override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

} // namespace quelm::log
