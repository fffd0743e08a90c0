#pragma once

#include <boost/log/attributes/attribute.hpp>

namespace quelm::log::attribute::detail {

/// The kernel's id of the thread that makes a record (an int), read once per
/// thread: unlike Boost's own thread id it matches what ps and /proc show.
class ThreadId : public boost::log::attribute {
public:
    ThreadId();

    class Impl_;
};

} // namespace quelm::log::attribute::detail
