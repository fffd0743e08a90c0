#include "gavrel/StrongDhCommand.hpp"

#include <unistd.h>

#include <boost/format.hpp>

#include "app/ApplicationError.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"
#include "gavrel/settings/DhParams.hpp"
#include "files/FileReplacement.hpp"
#include "log/Logger.hpp"
#include "process/Run.hpp"

using quelm::files::FileMode;
using quelm::files::FileReplacement;
using quelm::files::followRootLinks;
using quelm::files::Links;

namespace bp = boost::process;
using quelm::log::logger;
using Command_strong_dh = OptionParser::CommandGroup_config::Command_strong_dh;

void OptionParser::initCommandStrongDh() {
    Command_strong_dh& dh = config.strong_dh;
    dh.regenerate_dhparams.description("Regenerate dhparams.pem.");
    dh.dhparams_size.description("Specify dh parameters size.").valueName("DHPARAMS_SIZE").defaultValue(2048u);
    dh.description("Secure Diffie-Hellman ([Logjam]).").executor([&dh](auto&, auto&) { return configureStrongDh(dh); });
}

void generateDhParams(const std::string& path, unsigned size) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Generate DH parameters.";
    // Through a link that root controls, the file it names is replaced, so
    // that whatever else uses the link sees the new parameters too.
    FileReplacement out(path, Links::Follow);
    // Refused before a generation that could take minutes.
    out.existing();
    const std::string& fresh = out.temporaryPath();
    quelm::process::runAndWait({"openssl", "dhparam", "-out", fresh, std::to_string(size)}, bp::std_out > bp::null,
                               quelm::process::detail::ThrowCmdLine());
    // openssl reports success even when it could not write its output.
    if (!holdsDhParams(fresh, size))
        throw quelm::ApplicationError(
            (boost::format("openssl dhparam wrote no complete DH parameters for '%1%'.") % path).str(), 1);
    out.commit(FileMode{::geteuid(), ::getegid(), 0644});
}

bool configureStrongDh(const Command_strong_dh& command) {
    const unsigned size = command.dhparams_size.value();
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Strong DH parameters.";
    const std::string path = dhParamsPath(size);
    // A link there that others could turn is refused before anything is read
    // through it, whatever the file it names holds.
    const std::string target = followRootLinks(path);
    // A file without parameters of this size that servers read (emptied by a
    // full disk, say, hand-edited, or of another size) counts as missing.
    if (command.regenerate_dhparams.value() || !holdsDhParams(target, size)) generateDhParams(path, size);
    for (const std::string& name : command.services.value()) {
        BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "=> " << name << ".";
        getModule(name).setDhParam(name, size);
    }
    return true;
}
