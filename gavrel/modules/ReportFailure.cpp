#include "gavrel/modules/Module.hpp"

#include <boost/format.hpp>

#include "app/ExitCodeSink.hpp"
#include "log/Logger.hpp"

void reportFailure(const std::string& service, const std::exception& error) {
    const std::string text = (boost::format("failed to configure '%1%': %2%") % service % error.what()).str();
    BOOST_LOG_SEV(quelm::log::logger(), quelm::log::DEBUG) << "===> " << text;
    quelm::ExitCodeSink::current().setExitCode(1, text);
}
