/*
 * Registers the configure command that turns TLS compression off. When it runs, it asks the module
 * of each selected service name to switch compression off, then returns true.
 */
#include "gavrel/TlsCompressionCommand.hpp"

#include "gavrel/modules/ModuleRegistry.hpp"
#include "log/Logger.hpp"

using quelm::log::logger;
using Command_disable_tls_compression = OptionParser::CommandGroup_config::Command_disable_tls_compression;

void OptionParser::initCommandTlsCompression() {
    Command_disable_tls_compression& command = config.disable_tls_compression;
    // Captured by reference, so the executor reads the services parsed into config when it runs,
    // not when it is registered.
    command.description("Disable TLS compression ([CRIME]).").executor([&command](auto&, auto&) {
        return disableTlsCompression(command);
    });
}

bool disableTlsCompression(const Command_disable_tls_compression& command) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Disable TLS compression.";
    for (const std::string& name : command.services.value()) {
        BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "=> " << name << ".";
        getModule(name).setTlsCompression(name, false);
    }
    return true;
}
