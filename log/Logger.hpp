#pragma once

#include <vector>

#include <boost/log/attributes/attribute_set.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>

#include "log/DeviceInfo.hpp"
#include "log/SeverityLevel.hpp"

namespace quelm::log {

/// The process-wide logger: BOOST_LOG_SEV(quelm::log::logger(), quelm::log::INFO) << ...
using Logger = boost::log::sources::severity_logger_mt<SeverityLevel>;

/// The process-wide logger, created on first use.
Logger& logger();

namespace detail {

class LineFormatter;

/// Owns the process-wide logger and the global attributes it put into the
/// logging core. Its creation empties the core of sinks, so every device
/// reaches it before registering its own sink.
class LoggerImpl {
public:
    static LoggerImpl& instance();

    Logger& get() { return logger_; }

    /// A new line formatter with the header fields of `info`.
    static LineFormatter makeFormatter(const DeviceInfo& info);

    /// Takes the global attributes out of the core again.
    void removeGlobalAttributes();

private:
    LoggerImpl();

    Logger logger_;
    std::vector<boost::log::attribute_set::iterator> globals_;
};

} // namespace detail
} // namespace quelm::log
