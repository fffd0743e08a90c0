#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <boost/log/sinks/sink.hpp>
#include <boost/shared_ptr.hpp>

namespace quelm::test {

/// Collects the records logged while it lives, as "LEVEL: message" lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;

private:
    boost::shared_ptr<std::ostringstream> stream_;
    boost::shared_ptr<boost::log::sinks::sink> sink_;
};

} // namespace quelm::test
