#include "gavrel/modules/Module.hpp"

#include <boost/format.hpp>
#include <boost/process/exception.hpp>

#include "app/ExitCodeSink.hpp"
#include "files/RootWay.hpp"
#include "log/Logger.hpp"

using quelm::files::RefusedFile;

void reportFailure(const std::string& service, const std::exception& error) {
    const std::string text = (boost::format("failed to configure '%1%': %2%") % service % error.what()).str();
    // Shown without --verbose: a file refused because others control the way
    // to it (someone placed it, or a link, on root's way), could own or read
    // what root would write into it in place, or put something other than a
    // file where a program replaces one; and a program that
    // could not be run (the service-control tool or postconf missing, say),
    // which fails every service that needs it.
    if (dynamic_cast<const RefusedFile*>(&error) || dynamic_cast<const boost::process::process_error*>(&error))
        BOOST_LOG_SEV(quelm::log::logger(), quelm::log::ERROR) << text;
    else
        BOOST_LOG_SEV(quelm::log::logger(), quelm::log::DEBUG) << "===> " << text;
    quelm::ExitCodeSink::current().setExitCode(1, text);
}
