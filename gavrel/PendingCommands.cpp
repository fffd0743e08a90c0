// Texts and options of the commands whose handlers are not written yet. Until
// they are, each refuses to run, so that nothing is half done.
#include "gavrel/OptionParser.hpp"

#include "app/ApplicationError.hpp"
#include "option/detail/DisplayName.hpp"

namespace {

/// Executor of a command that cannot run yet: a plain error, exit code 1.
bool notAvailable(const quelm::option::Command& command) {
    throw quelm::ApplicationError(
        "The command '" + quelm::option::detail::commandSwitchName(command) + "' is not available yet.", 1);
}

} // namespace

void OptionParser::initCommandShowCustom() {
    show.custom.description("Show customized services list.")
        .executor([](auto& command, auto&) { return notAvailable(command); });
}

void OptionParser::initCommandTlsCompression() {
    config.disable_tls_compression.description("Disable TLS compression ([CRIME]).")
        .executor([](auto& command, auto&) { return notAvailable(command); });
}

void OptionParser::initCommandStrongDh() {
    CommandGroup_config::Command_strong_dh& dh = config.strong_dh;
    dh.regenerate_dhparams.description("Regenerate dhparams.pem.");
    dh.dhparams_size.description("Specify dh parameters size.").valueName("DHPARAMS_SIZE").defaultValue(2048u);
    dh.description("Secure Diffie-Hellman ([Logjam]).")
        .executor([](auto& command, auto&) { return notAvailable(command); });
}

void OptionParser::initCommandCertificate() {
    CommandGroup_config::Command_certificate& certificate = config.certificate;
    certificate.cert.description("Specify the certificate file.").valueName("CERT").defaultValue("");
    certificate.private_key.description("Specify the private key file.").valueName("PRIVATE_KEY").defaultValue("");
    certificate.ca_chain.description("Specify the file with intermediate and root CA certificates.")
        .valueName("CA_CHAIN")
        .defaultValue("");
    certificate.description("Do actions with SSL certificate for the service.")
        .executor([](auto& command, auto&) { return notAvailable(command); });
}
