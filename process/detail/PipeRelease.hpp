#pragma once

#include <memory> // Boost.Process 1.74 uses it without including it
#include <tuple>

#include <boost/process/async.hpp>
#include <boost/process/io.hpp>

namespace quelm::process::detail {

template <typename Option>
void releasePipe(Option&) {}

template <int P1, int P2, typename T>
void releasePipe(boost::process::detail::posix::async_out_future<P1, P2, T>& output) {
    output.pipe.reset();
}

/// An output redirection into a future keeps its pipe, which belongs to the
/// run's event loop, when the launch fails; the pipe must go before the
/// loop does, not with the caller's redirection object.
template <typename... Options>
class PipeRelease {
public:
    explicit PipeRelease(Options&... options) : options_(options...) {}
    ~PipeRelease() {
        std::apply([](auto&... options) { (releasePipe(options), ...); }, options_);
    }
    PipeRelease(const PipeRelease&) = delete;
    PipeRelease& operator=(const PipeRelease&) = delete;

private:
    std::tuple<Options&...> options_;
};

} // namespace quelm::process::detail
