/*
 * Writes log lines to std::clog through one synchronous Boost.Log sink, which the constructor
 * forces into the core. filterLevel turns every level into UNKNOWN until enable(), which replays
 * the last level asked for through the base's setLevel.
 */
#include "log/Console.hpp"

#include <iostream>

#include <boost/core/null_deleter.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>

#include "log/Registration.hpp"

namespace sinks = boost::log::sinks;

namespace quelm::log {

struct Console::Impl_ {
    using Sink = sinks::synchronous_sink<sinks::text_ostream_backend>;

    bool attached = false;
    bool on = false;
    SeverityLevel requestedLevel = UNKNOWN;
    boost::shared_ptr<Sink> sink = boost::make_shared<Sink>();
    // std::clog is not owned, so null_deleter keeps the shared pointer from deleting it.
    boost::shared_ptr<std::ostream> stream{&std::clog, boost::null_deleter()};
};

Console::Console() : impl_(std::make_unique<Impl_>()) {
    impl_->sink->locked_backend()->add_stream(impl_->stream);
    // A message that ends in a line break still gets its own, as every record does.
    impl_->sink->locked_backend()->set_auto_newline_mode(sinks::auto_newline_mode::always_insert);
    // Forced, the sink stays registered at level UNKNOWN: the console is active yet prints
    // nothing.
    setForced(true);
}

Console::~Console() {
    detail::removeSink(impl_->sink, impl_->attached);
    impl_->sink->locked_backend()->remove_stream(impl_->stream);
}

Console& Console::enable() {
    if (!impl_->on) {
        impl_->on = true;
        // setLevel now lets the remembered level through filterLevel unchanged.
        setLevel(impl_->requestedLevel);
    }
    return *this;
}

Console& Console::disable() {
    if (impl_->on) {
        // Keeps the level in force for enable; that level stays applied until setLevel runs again.
        impl_->requestedLevel = level();
        impl_->on = false;
    }
    return *this;
}

bool Console::isEnabled() const { return impl_->on; }

bool Console::update() {
    impl_->attached = detail::updateSink(impl_->sink, info(), impl_->attached);
    return impl_->attached;
}

SeverityLevel Console::filterLevel(SeverityLevel level) {
    impl_->requestedLevel = level;
    return impl_->on ? level : UNKNOWN;
}

} // namespace quelm::log
