#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace quelm::test {

/// Catches what reaches std::clog while it lives.
class ClogCapture {
public:
    ClogCapture() : saved_(std::clog.rdbuf(out_.rdbuf())) {}
    ~ClogCapture() { std::clog.rdbuf(saved_); }
    ClogCapture(const ClogCapture&) = delete;
    ClogCapture& operator=(const ClogCapture&) = delete;

    /// What was printed since the last call.
    std::string take() {
        std::string text = out_.str();
        out_.str("");
        return text;
    }

private:
    std::ostringstream out_;
    std::streambuf* saved_;
};

} // namespace quelm::test
