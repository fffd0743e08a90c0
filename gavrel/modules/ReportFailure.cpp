#include "gavrel/modules/Module.hpp"

#include <boost/format.hpp>

#include "app/ExitCodeSink.hpp"
#include "files/RootWay.hpp"
#include "log/Logger.hpp"

using quelm::files::RefusedWay;

void reportFailure(const std::string& service, const std::exception& error) {
    const std::string text = (boost::format("failed to configure '%1%': %2%") % service % error.what()).str();
    // A file refused because others control the way to it is shown without
    // --verbose: someone placed it, or a link, on root's way.
    if (dynamic_cast<const RefusedWay*>(&error))
        BOOST_LOG_SEV(quelm::log::logger(), quelm::log::ERROR) << text;
    else
        BOOST_LOG_SEV(quelm::log::logger(), quelm::log::DEBUG) << "===> " << text;
    quelm::ExitCodeSink::current().setExitCode(1, text);
}
