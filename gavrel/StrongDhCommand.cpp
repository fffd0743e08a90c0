#include "gavrel/StrongDhCommand.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <boost/format.hpp>
#include <boost/program_options/errors.hpp>

#include "error/ApplicationError.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"
#include "gavrel/settings/DhParams.hpp"
#include "files/Descriptor.hpp"
#include "files/FileReplacement.hpp"
#include "files/RootFile.hpp"
#include "log/Logger.hpp"
#include "option/SwitchName.hpp"
#include "process/Run.hpp"

using quelm::files::Acl;
using quelm::files::Descriptor;
using quelm::files::FileMode;
using quelm::files::FileReplacement;
using quelm::files::Links;
using quelm::files::openRootFile;
using quelm::files::RegularFile;
using quelm::files::Use;

namespace bp = boost::process;
using quelm::log::logger;
using Command_strong_dh = OptionParser::CommandGroup_config::Command_strong_dh;

void OptionParser::initCommandStrongDh() {
    Command_strong_dh& dh = config.strong_dh;
    dh.regenerate_dhparams.description("Regenerate dhparams.pem.");
    dh.dhparams_size.description("Specify dh parameters size.")
        .valueName("DHPARAMS_SIZE")
        .defaultValue(2048u)
        .validator(validateDhParamsSize);
    dh.description("Secure Diffie-Hellman ([Logjam]).").executor([&dh](auto&, auto&) { return configureStrongDh(dh); });
}

bool validateDhParamsSize(const quelm::option::NontypedOption& option, const unsigned& size) {
    if (size >= kMinDhParamsSize && size <= kMaxDhParamsSize) return true;
    const bool small = size < kMinDhParamsSize;
    throw boost::program_options::error(
        (boost::format("Bad value for the option '%1%': '%2%' is %3% than %4%, the %5% size servers accept.") %
         quelm::option::switchName(option) % size % (small ? "smaller" : "larger") %
         (small ? kMinDhParamsSize : kMaxDhParamsSize) % (small ? "smallest" : "largest"))
            .str());
}

void generateDhParams(const std::string& path, unsigned size) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Generate DH parameters.";
    // Through a link that root controls, the file it names is replaced, so
    // that whatever else uses the link sees the new parameters too.
    FileReplacement out(path, Links::Follow);
    // Refused before a generation that could take minutes.
    out.existing();
    // openssl writes to its standard output, the new file's own descriptor,
    // and never to a name: no one can put another file in its way.
    const int fd = out.output();
    Descriptor copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    const std::unique_ptr<FILE, int (*)(FILE*)> sink(copy.get() < 0 ? nullptr : ::fdopen(copy.get(), "w"),
                                                     &std::fclose);
    if (!sink)
        throw quelm::ApplicationError(
            (boost::format("Can not write the temporary file for '%1%': %2%.") % path % std::strerror(errno)).str(), 1);
    copy.release(); // the stream closes it
    quelm::process::runAndWait({"openssl", "dhparam", std::to_string(size)}, bp::std_out > sink.get(),
                               quelm::process::detail::ThrowCmdLine());
    // openssl reports success even when it could not write its output. What
    // it wrote is read back through the descriptor, not by name.
    if (!holdsDhParams(fd, size))
        throw quelm::ApplicationError(
            (boost::format("openssl dhparam wrote no complete DH parameters for '%1%'.") % path).str(), 1);
    // Named users and groups of its ACL keep what the mode's group bits, its
    // mask, let them have.
    out.commit(FileMode{::geteuid(), ::getegid(), 0644, Acl::Kept});
}

bool configureStrongDh(const Command_strong_dh& command) {
    const unsigned size = command.dhparams_size.value();
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Strong DH parameters.";
    const std::string path = dhParamsPath(size);
    bool held = false;
    if (!command.regenerate_dhparams.value()) {
        // A file on a way that others control, or a link there that they
        // could turn, is refused before anything is read or generated,
        // whatever it holds.
        const RegularFile existing = openRootFile(path, Links::Follow, Use::Write);
        // A file without parameters of this size that servers read (emptied
        // by a full disk, say, hand-edited, or of another size) counts as
        // missing.
        held = existing.opened() && holdsDhParams(existing.fd.get(), size);
    }
    if (!held) generateDhParams(path, size);
    for (const std::string& name : command.services.value()) {
        BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "=> " << name << ".";
        getModule(name).setDhParam(name, size);
    }
    return true;
}
