#include "log/ThreadId.hpp"

#include <unistd.h>

#include <boost/log/attributes/attribute_value.hpp>
#include <boost/log/attributes/attribute_value_impl.hpp>
#include <boost/log/utility/type_dispatch/type_dispatcher.hpp>
#include <boost/thread/tss.hpp>
#include <boost/type_index.hpp>

namespace quelm::log::attribute::detail {

/// A value that is its own attribute: it answers with the id of whichever
/// thread reads it, which is the thread that made the record.
class ThreadId::Impl_ : public boost::log::attribute_value::impl {
public:
    bool dispatch(boost::log::type_dispatcher& dispatcher) override {
        auto callback = dispatcher.get_callback<int>();
        if (!callback) return false;
        // Boost may keep a reference to what it is handed and read it after
        // this call: hand it this thread's slot, never a temporary.
        callback(current());
        return true;
    }

    /// A record handed to another thread keeps the id of this one.
    boost::intrusive_ptr<boost::log::attribute_value::impl> detach_from_thread() override {
        return new boost::log::attributes::attribute_value_impl<int>(static_cast<int>(gettid()));
    }

    boost::typeindex::type_index get_type() const override { return boost::typeindex::type_id<int>(); }

private:
    /// This thread's slot, which lives as long as the thread.
    const int& current() {
        int* id = slot_.get();
        if (!id) {
            id = new int(static_cast<int>(gettid()));
            slot_.reset(id);
        }
        return *id;
    }

    boost::thread_specific_ptr<int> slot_;
};

ThreadId::ThreadId() : boost::log::attribute(new Impl_) {}

} // namespace quelm::log::attribute::detail
