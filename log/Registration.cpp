/*
 * Links a device's sink to the Boost.Log core. It sets a level filter and a formatter built by the
 * logger, then adds or removes the sink according to the device's settings and whether the sink is
 * already registered.
 */
#include "log/Registration.hpp"

#include <boost/log/core/core.hpp>

#include "log/Attributes.hpp"
#include "log/Format.hpp"
#include "log/Logger.hpp"

namespace quelm::log::detail {

boost::log::filter levelFilter(SeverityLevel level) {
    return [level](const boost::log::attribute_value_set& values) {
        const auto severity = values[attribute::severity];
        return (severity ? *severity : UNKNOWN) >= level;
    };
}

bool updateSink(const boost::shared_ptr<FormattingSink>& sink, const DeviceInfo& info, bool registered) {
    // The logger's creation empties the core; it must not drop this sink later.
    LoggerImpl::instance();
    const auto core = boost::log::core::get();
    // The cast turns negative levels into huge values, so only TRACE..FATAL or a forced device
    // registers; UNKNOWN (6) returns false.
    if (info.forced || static_cast<unsigned>(info.level) <= FATAL) {
        sink->set_filter(levelFilter(info.level));
        sink->set_formatter(LoggerImpl::makeFormatter(info));
        if (!registered) core->add_sink(sink);
        return true;
    }
    if (registered) core->remove_sink(sink);
    return false;
}

void removeSink(const boost::shared_ptr<FormattingSink>& sink, bool registered) {
    LoggerImpl::instance();
    if (registered) boost::log::core::get()->remove_sink(sink);
}

} // namespace quelm::log::detail
