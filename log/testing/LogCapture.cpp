/*
 * Installs a Boost.Log sink for the capture's lifetime and removes it on destruction. The sink
 * writes each record as its severity name, a colon and the message into a shared string stream,
 * and lines() splits that text at newlines.
 */
#include "log/testing/LogCapture.hpp"

#include <boost/core/null_deleter.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions/message.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/utility/formatting_ostream.hpp>

#include "log/Logger.hpp"

namespace logging = boost::log;

namespace quelm::test {

LogCapture::LogCapture() : stream_(boost::make_shared<std::ostringstream>()) {
    quelm::log::logger(); // its creation would drop a sink added before it
    auto backend = boost::make_shared<logging::sinks::text_ostream_backend>();
    backend->add_stream(stream_);
    // Always inserting a newline keeps one record per line, which lines() relies on when it splits
    // the text.
    backend->set_auto_newline_mode(logging::sinks::auto_newline_mode::always_insert);
    auto sink = boost::make_shared<logging::sinks::synchronous_sink<logging::sinks::text_ostream_backend>>(backend);
    sink->set_formatter([](const logging::record_view& rec, logging::formatting_ostream& out) {
        // A record without a Severity attribute, such as one from a plain Boost logger, is printed
        // with the UNKNOWN name instead of failing.
        const auto level = logging::extract<quelm::log::SeverityLevel>("Severity", rec);
        out << quelm::log::toString(level ? *level : quelm::log::UNKNOWN) << ": "
            << rec[logging::expressions::smessage];
    });
    logging::core::get()->add_sink(sink);
    // Kept as the generic sink pointer so the destructor can hand the same object to remove_sink.
    sink_ = sink;
}

LogCapture::~LogCapture() { logging::core::get()->remove_sink(sink_); }

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> result;
    // Reads a snapshot of everything logged so far. The stream is never cleared, so each call
    // returns all earlier lines again.
    std::istringstream in(stream_->str());
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

} // namespace quelm::test
