/*
 * Names the attributes records carry and declares the typed Boost.Log keywords that formatters
 * read them through; each keyword repeats its name's string rather than using the constant, so the
 * two must stay equal.
 */
#pragma once

#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/expressions/keyword.hpp>

#include "log/SeverityLevel.hpp"

namespace quelm::log::attribute {

/// Names of the attributes that every record carries.
inline constexpr char kRecordId[] = "QuelmRecordID";
// No keyword reads the timestamp; the formatter finds it by this name through format_date_time.
inline constexpr char kTimestamp[] = "QuelmTimestamp";
inline constexpr char kTimeDuration[] = "QuelmTimeDuration";
inline constexpr char kThreadId[] = "QuelmThreadID";
inline constexpr char kProcessId[] = "QuelmProcessID";

/// Read by header fields, attached by no one in the library itself.
inline constexpr char kScopeTag[] = "QuelmScopeTag";
inline constexpr char kLine[] = "QuelmLine";
inline constexpr char kFunction[] = "QuelmFunction";

// Severity is the name that severity loggers attach; second_duration reads the same attribute as
// kTimeDuration, which gives one elapsed value two printed forms.
BOOST_LOG_ATTRIBUTE_KEYWORD(severity, "Severity", ::quelm::log::SeverityLevel)
BOOST_LOG_ATTRIBUTE_KEYWORD(record_id, "QuelmRecordID", unsigned int)
BOOST_LOG_ATTRIBUTE_KEYWORD(second_duration, "QuelmTimeDuration", boost::posix_time::time_duration)
BOOST_LOG_ATTRIBUTE_KEYWORD(thread_id, "QuelmThreadID", int)
BOOST_LOG_ATTRIBUTE_KEYWORD(process_id, "QuelmProcessID", int)
BOOST_LOG_ATTRIBUTE_KEYWORD(scope_tag, "QuelmScopeTag", std::string)
BOOST_LOG_ATTRIBUTE_KEYWORD(source_line, "QuelmLine", std::string)
BOOST_LOG_ATTRIBUTE_KEYWORD(source_function, "QuelmFunction", std::string)

} // namespace quelm::log::attribute
