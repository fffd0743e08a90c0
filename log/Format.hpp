#pragma once

#include <vector>

#include <boost/log/core/record_view.hpp>
#include <boost/log/expressions/formatter.hpp>
#include <boost/log/utility/formatting_ostream.hpp>

#include "log/DeviceInfo.hpp"

namespace quelm::log::detail {

/// The line of one device: its chosen header fields in order, separated by
/// blanks, then ": " and the message. With no field the line is the message.
class LineFormatter {
public:
    explicit LineFormatter(std::vector<boost::log::formatter> fields);

    void operator()(const boost::log::record_view& record, boost::log::formatting_ostream& stream) const;

private:
    std::vector<boost::log::formatter> fields_;
};

} // namespace quelm::log::detail

namespace quelm::log::attribute::detail {

/// The fixed table of header fields in line order, each with the flags it
/// needs on and the flags it needs off.
class FormatterFactory {
public:
    struct Entry {
        boost::log::formatter formatter;
        std::vector<Header> excluded;
        std::vector<Header> required;
    };

    FormatterFactory();

    /// The formatter for the header flags of `info`.
    log::detail::LineFormatter select(const DeviceInfo& info) const;

private:
    static Entry make(boost::log::formatter formatter, std::vector<Header> required, std::vector<Header> excluded = {});
    static Entry makeTimestamp();
    static Entry makeTimeDuration();
    static Entry makeSeconds();
    static Entry makeSeverity();

    std::vector<Entry> entries_;
};

} // namespace quelm::log::attribute::detail
