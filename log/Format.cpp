/*
 * Builds each device's line formatter from a fixed table of header fields. The factory lists every
 * field once, in line order, with the flags it needs on and off. select keeps the entries that the
 * device's flags satisfy, and LineFormatter writes them in that order before the message.
 * Process/thread and line/function each have three entries, so at most one form of each pair is
 * chosen.
 */
#include "log/Format.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/support/date_time.hpp>

#include "log/Attributes.hpp"

namespace expr = boost::log::expressions;

namespace quelm::log::detail {

LineFormatter::LineFormatter(std::vector<boost::log::formatter> fields) : fields_(std::move(fields)) {}

void LineFormatter::operator()(const boost::log::record_view& record, boost::log::formatting_ostream& stream) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // An empty field keeps its blank, so columns stay where they are.
        if (i > 0) stream << ' ';
        fields_[i](record, stream);
    }
    if (!fields_.empty()) stream << ": ";
    stream << record[expr::message];
}

} // namespace quelm::log::detail

namespace quelm::log::attribute::detail {

FormatterFactory::FormatterFactory() {
    entries_.push_back(make(expr::stream << record_id, {RECORD}));
    entries_.push_back(makeTimestamp());
    entries_.push_back(makeTimeDuration());
    entries_.push_back(makeSeconds());
    // Example: PROCESS on and THREAD off picks only this entry, giving "[1234]"; with both on,
    // only the combined entry matches.
    entries_.push_back(make(expr::stream << "[" << process_id << "]", {PROCESS}, {THREAD}));
    entries_.push_back(make(expr::stream << "[" << thread_id << "]", {THREAD}, {PROCESS}));
    entries_.push_back(make(expr::stream << "[" << process_id << ":" << thread_id << "]", {PROCESS, THREAD}));
    entries_.push_back(make(expr::stream << "[" << scope_tag << "]", {SCOPE}));
    entries_.push_back(make(expr::stream << "[" << source_line << "]", {LINE}, {FUNCTION}));
    entries_.push_back(make(expr::stream << "[" << source_function << "]", {FUNCTION}, {LINE}));
    entries_.push_back(make(expr::stream << "[" << source_line << ":" << source_function << "]", {LINE, FUNCTION}));
    entries_.push_back(makeSeverity());
}

FormatterFactory::Entry FormatterFactory::make(boost::log::formatter formatter, std::vector<Header> required,
                                               std::vector<Header> excluded) {
    // Entry declares excluded before required, so the arguments are reordered here.
    return Entry{std::move(formatter), std::move(excluded), std::move(required)};
}

FormatterFactory::Entry FormatterFactory::makeTimestamp() {
    return make(expr::stream << expr::format_date_time<boost::posix_time::ptime>(kTimestamp, "[%Y-%m-%d %H:%M:%S.%f]"),
                {TIME});
}

FormatterFactory::Entry FormatterFactory::makeTimeDuration() {
    // %O counts hours past 24, so 25 hours show as 25:03:04.
    return make(
        expr::stream << expr::format_date_time<boost::posix_time::time_duration>(kTimeDuration, "[%O:%M:%S.%f]"),
        {TIME_DURATION});
}

FormatterFactory::Entry FormatterFactory::makeSeconds() {
    return make(
        [](const boost::log::record_view& record, boost::log::formatting_ostream& stream) {
            const auto duration = record[second_duration];
            // A record without the attribute leaves the field empty; LineFormatter still writes
            // its blank.
            if (!duration) return;
            // Prints whole seconds, then six digits of microseconds: 61000042 microseconds prints
            // as [61.000042].
            const std::int64_t micros = duration->total_microseconds();
            char text[48];
            std::snprintf(text, sizeof text, "[%" PRId64 ".%06" PRId64 "]", micros / 1000000, micros % 1000000);
            stream << text;
        },
        {SECOND_DURATION});
}

FormatterFactory::Entry FormatterFactory::makeSeverity() {
    return make(
        [](const boost::log::record_view& record, boost::log::formatting_ostream& stream) {
            const auto level = record[severity];
            // A record without a Severity attribute, such as one from a plain logger, shows as
            // UNKNOWN.
            stream << toString(level ? *level : UNKNOWN);
        },
        {SEVERITY});
}

log::detail::LineFormatter FormatterFactory::select(const DeviceInfo& info) const {
    const auto on = [&info](Header h) { return info.headers[h]; };
    std::vector<boost::log::formatter> fields;
    for (const Entry& entry : entries_) {
        // An entry is kept when every required flag is on and no excluded flag is; table order is
        // kept, so severity, when on, ends the header.
        if (std::all_of(entry.required.begin(), entry.required.end(), on) &&
            std::none_of(entry.excluded.begin(), entry.excluded.end(), on))
            fields.push_back(entry.formatter);
    }
    return log::detail::LineFormatter(std::move(fields));
}

} // namespace quelm::log::attribute::detail
