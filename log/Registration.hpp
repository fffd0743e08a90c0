#pragma once

#include <boost/log/expressions/filter.hpp>
#include <boost/log/sinks/basic_sink_frontend.hpp>
#include <boost/smart_ptr/shared_ptr.hpp>

#include "log/DeviceInfo.hpp"

namespace quelm::log::detail {

/// The front end that every device's sink shares.
using FormattingSink = boost::log::sinks::basic_formatting_sink_frontend<char>;

/// Passes records of `level` or above; a record without a severity counts as UNKNOWN.
boost::log::filter levelFilter(SeverityLevel level);

/// Brings a device's sink in line with its settings: while the device is
/// forced or has a level, the sink gets a fresh filter and formatter and is
/// in the core; otherwise it is taken out. Returns whether it is in the core.
bool updateSink(const boost::shared_ptr<FormattingSink>& sink, const DeviceInfo& info, bool registered);

/// Takes a device's sink out of the core when it is there.
void removeSink(const boost::shared_ptr<FormattingSink>& sink, bool registered);

} // namespace quelm::log::detail
