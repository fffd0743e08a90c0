/*
 * Registers the command that shows, for each selected service, whether it has custom protocol
 * settings. The executor passes the parsed command to showCustomServices. For each name that
 * function loads the settings and hands them to showCustomService, which writes the status line to
 * the given stream and sends the protocol and cipher lists only to the INFO log.
 */
#include "gavrel/ShowCustomCommand.hpp"

#include <iostream>
#include <memory>

#include <boost/algorithm/string/join.hpp>
#include <boost/format.hpp>

#include "gavrel/settings/CustomSettings.hpp"
#include "log/Logger.hpp"

using quelm::log::logger;
using Command_custom = OptionParser::CommandGroup_show::Command_custom;

void OptionParser::initCommandShowCustom() {
    Command_custom& command = show.custom;
    command.description("Show customized services list.").executor([&command](auto&, auto&) {
        return showCustomServices(command);
    });
}

void showCustomService(std::ostream& out, const std::string& name, const Protocol* custom) {
    // The %-18s pads short names to 18 columns but never truncates longer ones.
    out << boost::format("%-18s: %s\n") % name % (custom ? "custom" : "default") << std::flush;
    if (!custom) return;
    BOOST_LOG_SEV(logger(), quelm::log::INFO)
        << boost::format("%-12s: %s") % "protocols" % boost::algorithm::join(custom->protocols, " ");
    BOOST_LOG_SEV(logger(), quelm::log::INFO)
        << boost::format("%-12s: %s\n") % "ciphers" % boost::algorithm::join(custom->ciphers, ":");
}

bool showCustomServices(const Command_custom& command) {
    for (const std::string& name : command.services.value()) {
        const std::unique_ptr<Protocol> custom = loadCustomSettings(name);
        showCustomService(std::cout, name, custom.get());
    }
    return true;
}
