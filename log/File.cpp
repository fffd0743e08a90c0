#include "log/File.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <ostream>

#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>

#include "log/Registration.hpp"

namespace sinks = boost::log::sinks;

namespace quelm::log {

namespace {

/// An output stream over a descriptor that it owns and closes.
class DescriptorStream : public std::ostream {
public:
    explicit DescriptorStream(int fd)
        : std::ostream(nullptr), buf_(fd, std::ios::out | std::ios::app | std::ios::binary) {
        rdbuf(&buf_);
    }

    bool isOpen() const { return buf_.is_open(); }

private:
    __gnu_cxx::stdio_filebuf<char> buf_;
};

/// Opens `path` for appending as a regular file, creating it private to its
/// owner; null when that fails. The path's last component is not followed,
/// a FIFO or device can neither block the open nor become the controlling
/// terminal, and the descriptor is closed across exec.
boost::shared_ptr<std::ostream> openForAppend(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto stream = boost::make_shared<DescriptorStream>(fd);
    if (!stream->isOpen()) {
        ::close(fd);
        return nullptr;
    }
    return stream;
}

} // namespace

struct File::Impl_ {
    using Sink = sinks::synchronous_sink<sinks::text_ostream_backend>;

    bool attached = false;
    std::string path;
    boost::shared_ptr<Sink> sink;
    boost::shared_ptr<std::ostream> stream;
};

File::File(std::string path) : impl_(std::make_unique<Impl_>()) {
    impl_->path = std::move(path);
    impl_->stream = openForAppend(impl_->path);
    if (impl_->stream) {
        impl_->sink = boost::make_shared<Impl_::Sink>();
        impl_->sink->locked_backend()->add_stream(impl_->stream);
        // A message that ends in a line break still gets its own, as every record does.
        impl_->sink->locked_backend()->set_auto_newline_mode(sinks::auto_newline_mode::always_insert);
    }
}

File::~File() {
    if (!impl_->sink) return;
    detail::removeSink(impl_->sink, impl_->attached);
    impl_->sink->locked_backend()->remove_stream(impl_->stream);
}

const std::string& File::fileName() const { return impl_->path; }

bool File::update() {
    if (!impl_->sink) return impl_->attached;
    impl_->attached = detail::updateSink(impl_->sink, info(), impl_->attached);
    return impl_->attached;
}

} // namespace quelm::log
