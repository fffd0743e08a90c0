#include "gavrel/CertificateCommand.hpp"

#include <utility>

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>
#include <boost/program_options/errors.hpp>

#include "app/ExitCodeSink.hpp"
#include "gavrel/CertificateCheck.hpp"
#include "gavrel/CombinedCertificate.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"
#include "files/TempFile.hpp"
#include "log/Logger.hpp"
#include "option/SwitchName.hpp"

using quelm::files::emptyFileHandle;
using quelm::files::TempFilePtr;

using quelm::log::logger;
using Command_certificate = OptionParser::CommandGroup_config::Command_certificate;

void OptionParser::initCommandCertificate() {
    Command_certificate& certificate = config.certificate;
    certificate.cert.description("Specify the certificate file.")
        .valueName("CERT")
        .defaultValue("")
        .validator(validateIsFile);
    certificate.private_key.description("Specify the private key file.")
        .valueName("PRIVATE_KEY")
        .defaultValue("")
        .validator(validateIsFile);
    certificate.ca_chain.description("Specify the file with intermediate and root CA certificates.")
        .valueName("CA_CHAIN")
        .defaultValue("")
        .validator(validateIsFile);
    certificate.description("Do actions with SSL certificate for the service.").executor([&certificate](auto&, auto&) {
        return installCertificate(certificate);
    });
}

bool validateIsFile(const quelm::option::NontypedOption& option, const std::string& value) {
    if (value.empty()) return true;
    boost::system::error_code ec;
    if (!boost::filesystem::is_regular_file(value, ec))
        throw boost::program_options::error((boost::format("Bad value for the option '%1%': '%2%' isn't a file.") %
                                             quelm::option::switchName(option) % value)
                                                .str());
    return true;
}

namespace {

void logError(const std::string& message) { BOOST_LOG_SEV(logger(), quelm::log::ERROR) << message; }

/// Logs why the certificate was refused and fails the run, but lets the
/// pass go on: true for the executor.
bool refuse(const std::string& reason) {
    logError(reason);
    quelm::ExitCodeSink::current().setExitCode(1, reason);
    return true;
}

/// The combined certificate for the options of `command`, checked.
TempFilePtr makeCheckedCertificate(const Command_certificate& command) {
    const std::string& cert = command.cert.value();
    const std::string& key = command.private_key.value();
    const std::string& chain = command.ca_chain.value();
    CertificateFile certFile{cert, readInputFile(cert)};
    CertificateFile keyFile{key, key.empty() ? std::string() : readInputFile(key)};
    CertificateFile chainFile{chain, chain.empty() ? std::string() : readInputFile(chain)};
    return makeCombinedFile(cert, checkCertificate(std::move(certFile), std::move(keyFile), std::move(chainFile)));
}

} // namespace

bool installCertificate(const Command_certificate& command) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Install SSL certificate.";
    TempFilePtr combined = emptyFileHandle();
    if (!command.cert.value().empty()) {
        try {
            combined = makeCheckedCertificate(command);
        } catch (const CertificateError& e) {
            return refuse(e.what());
        }
    }
    for (const std::string& name : command.services.value()) {
        BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "=> " << name << ".";
        getModule(name).setCertificate(name, combined);
    }
    // The combined file goes with its holder, after every module had it.
    return true;
}
