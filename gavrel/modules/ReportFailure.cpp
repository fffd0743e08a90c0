#include "gavrel/modules/Module.hpp"

#include <boost/format.hpp>

#include "log/Logger.hpp"

namespace {

/// The one place where a failed service reaches the application's exit code.
void setFailureExitCode(const std::string& reason) {
    (void)reason;  // the application frame is not linked in yet
}

} // namespace

void reportFailure(const std::string& service, const std::exception& error) {
    const std::string text =
        (boost::format("failed to configure '%1%': %2%") % service % error.what()).str();
    BOOST_LOG_SEV(quelm::log::logger(), quelm::log::SeverityLevel::DEBUG) << "===> " << text;
    setFailureExitCode(text);
}
