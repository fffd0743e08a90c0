/*
 * Sends records to the system logger through Boost.Log's native syslog backend, mapping each
 * severity to a syslog priority. update brings the sink in line with the device settings and
 * remembers whether it is registered, and the destructor unregisters it. filterHeader keeps only
 * the record, process, thread and scope fields.
 */
#include "log/Syslog.hpp"

#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/syslog_backend.hpp>

#include "log/Attributes.hpp"
#include "log/Registration.hpp"

namespace sinks = boost::log::sinks;
namespace syslog = boost::log::sinks::syslog;

namespace quelm::log {

struct Syslog::Impl_ {
    using Sink = sinks::synchronous_sink<sinks::syslog_backend>;

    explicit Impl_(int fac) : facility(fac), levels("Severity") {
        // The mapping reads the "Severity" attribute: TRACE is debug, DEBUG is info, INFO is
        // notice and FATAL is critical.
        levels[TRACE] = syslog::debug;
        levels[DEBUG] = syslog::info;
        levels[INFO] = syslog::notice;
        levels[WARNING] = syslog::warning;
        levels[ERROR] = syslog::error;
        levels[FATAL] = syslog::critical;
        sink = boost::make_shared<Sink>(boost::log::keywords::facility = syslog::make_facility(facility),
                                        boost::log::keywords::use_impl = syslog::native,
                                        boost::log::keywords::ip_version = sinks::v4,
                                        boost::log::keywords::ident = std::string());
        sink->locked_backend()->set_severity_mapper(levels);
    }

    // Whether the sink is in the core; updateSink needs it so that the sink is added or removed
    // only once.
    bool active = false;
    int facility;
    /// Everything unmapped, a record without a severity included, goes out as info.
    syslog::custom_severity_mapping<SeverityLevel> levels;
    boost::shared_ptr<Sink> sink;
};

Syslog::Syslog(int facility) : impl_(std::make_unique<Impl_>(facility)) {}

Syslog::~Syslog() { detail::removeSink(impl_->sink, impl_->active); }

int Syslog::facility() const { return impl_->facility; }

bool Syslog::update() {
    impl_->active = detail::updateSink(impl_->sink, info(), impl_->active);
    return impl_->active;
}

bool Syslog::filterHeader(Header header, bool on) {
    switch (header) {
    case RECORD:
    case PROCESS:
    case THREAD:
    case SCOPE:
        return on;
    default:
        return false;
    }
}

} // namespace quelm::log
