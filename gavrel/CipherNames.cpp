/*
 * Checks protocol and cipher names against a fixed character set and turns the first unfit name
 * into an error. A command-line value gets a program_options error naming the option, and a
 * service's stored settings get a runtime_error naming the settings file. Both paths share
 * findUnfit and the kAllowed text, so the check and the message the user reads stay together.
 */
#include "gavrel/CipherNames.hpp"

#include <algorithm>
#include <stdexcept>

#include <boost/format.hpp>
#include <boost/program_options/errors.hpp>

#include "gavrel/settings/CustomSettings.hpp"
#include "option/SwitchName.hpp"

namespace {

// Ends every error message after its colon, so it must describe exactly the set that isAllowed
// accepts.
const char* const kAllowed = "only letters, digits and ! + - . = @ _ , may appear in a name.";

bool isAllowed(char c) {
    // Explicit ASCII ranges keep the test independent of the locale, and every byte of a non-ASCII
    // character falls outside them. The C-string literal holds no NUL, so find never matches '\0'.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string("!+-.=@_,").find(c) != std::string::npos;
}

const std::string* findUnfit(const std::vector<std::string>& names) {
    const auto unfit =
        std::find_if(names.begin(), names.end(), [](const std::string& name) { return !isCipherStringName(name); });
    // Points into `names`, so it is valid only while that vector lives unchanged; null means every
    // name passed.
    return unfit == names.end() ? nullptr : &*unfit;
}

} // namespace

bool isCipherStringName(const std::string& name) {
    // all_of is true for an empty range, so the emptiness test alone rejects "".
    return !name.empty() && std::all_of(name.begin(), name.end(), isAllowed);
}

void checkCipherStringNames(const quelm::option::NontypedOption& option, std::vector<std::string>& value) {
    const std::string* unfit = findUnfit(value);
    if (!unfit) return;
    // An option that was not given on the command line got its value from the tool's --show
    // output, so the message points there; a given option gets an empty suffix.
    const std::string source = option.isSpecified() ? "" : " printed by /usr/local/qlm/bin/hestorn --show";
    throw boost::program_options::error((boost::format("Invalid name '%1%' in the value of the option '%2%'%3%: %4%") %
                                         *unfit % quelm::option::switchName(option) % source % kAllowed)
                                            .str());
}

void checkCustomSettingsNames(const std::string& service, const Protocol& settings) {
    // Protocols are checked before ciphers, so an unfit protocol is reported even when a cipher is
    // also unfit.
    for (const std::vector<std::string>* names : {&settings.protocols, &settings.ciphers}) {
        if (const std::string* unfit = findUnfit(*names))
            throw std::runtime_error(
                (boost::format("Invalid name '%1%' in %2%: %3%") % *unfit % customSettingsPath(service) % kAllowed)
                    .str());
    }
}
