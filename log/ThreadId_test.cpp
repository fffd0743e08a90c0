#include "log/ThreadId.hpp"

#include <unistd.h>

#include <thread>

#include <boost/log/attributes/attribute_value.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <gtest/gtest.h>

using quelm::log::attribute::detail::ThreadId;

// Boost.Log keeps a reference to the value it was handed and reads it once
// the attribute has answered; the sanitizer run catches a value that is gone
// by then.
TEST(ThreadId, ValueOutlivesTheAnswer) {
    const boost::log::attribute_value value = ThreadId().get_value();
    const auto id = value.extract<int>();
    ASSERT_TRUE(id);
    EXPECT_EQ(id.get(), gettid());

    // A value detached for another thread keeps the id of this one.
    boost::log::attribute_value detached = value;
    detached.detach_from_thread();
    int seen = 0;
    std::thread([&] { seen = detached.extract<int>().get(); }).join();
    EXPECT_EQ(seen, gettid());
}
