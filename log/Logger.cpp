/*
 * Creates the process-wide severity logger on first use and prepares the Boost.Log core for the
 * devices. The first call drops every sink, adds a silent sink that accepts nothing, and installs
 * the global attributes that the headers read. removeGlobalAttributes takes out only the
 * attributes this object added itself.
 */
#include "log/Logger.hpp"

#include <unistd.h>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/attributes/counter.hpp>
#include <boost/log/attributes/timer.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>

#include "log/Attributes.hpp"
#include "log/Format.hpp"
#include "log/ThreadId.hpp"

namespace attrs = boost::log::attributes;

namespace {
using Silent = boost::log::sinks::synchronous_sink<boost::log::sinks::text_ostream_backend>;
} // namespace

namespace quelm::log {

Logger& logger() { return detail::LoggerImpl::instance().get(); }

namespace detail {

// A record logged without an explicit severity gets TRACE.
LoggerImpl::LoggerImpl() : logger_(boost::log::keywords::severity = TRACE) {
    const auto core = boost::log::core::get();
    core->remove_all_sinks();
    // A core without sinks prints every record through Boost's default sink;
    // one that takes nothing keeps records that no device accepts unwritten.
    const auto silent = boost::make_shared<Silent>();
    silent->set_filter([](const boost::log::attribute_value_set&) { return false; });
    core->add_sink(silent);
    const auto add = [&](const char* name, const boost::log::attribute& attr) {
        const auto added = core->add_global_attribute(name, attr);
        // The second member is false when the name is already in the core, so only attributes
        // really added are remembered and removal leaves other ones alone.
        if (added.second) globals_.push_back(added.first);
    };
    // Record numbers start at 1 and step by 1 per record.
    add(attribute::kRecordId, attrs::counter<unsigned int>(1, 1));
    add(attribute::kTimestamp, attrs::local_clock());
    add(attribute::kTimeDuration, attrs::timer());
    add(attribute::kThreadId, attribute::detail::ThreadId());
    add(attribute::kProcessId, attrs::constant<int>(static_cast<int>(getpid())));
}

LoggerImpl& LoggerImpl::instance() {
    // A function-local static, so it is built once, thread-safely, on the first call from
    // logger(), updateSink or removeSink.
    static LoggerImpl impl;
    return impl;
}

LineFormatter LoggerImpl::makeFormatter(const DeviceInfo& info) {
    static const attribute::detail::FormatterFactory factory;
    return factory.select(info);
}

void LoggerImpl::removeGlobalAttributes() {
    const auto core = boost::log::core::get();
    for (const auto& it : globals_) core->remove_global_attribute(it);
    globals_.clear();
}

} // namespace detail
} // namespace quelm::log
