/*
 * Builds the tool's command table. Each nested group and command registers with its parent through
 * the property its constructor passes. Each option member is a TypedProperty on its command, with
 * a long switch and usually a short one. The constructor runs the initCommand methods only after
 * every group, command and option member exists. onSuccess ignores the selected commands and acts
 * only on what changedServices reports.
 */
#include "gavrel/OptionParser.hpp"

#include "gavrel/ServicesOption.hpp"
#include "gavrel/modules/Module.hpp"
#include "gavrel/modules/ReloadChangedServices.hpp"
#include "log/Logger.hpp"

using quelm::log::logger;
using quelm::option::CommandGroupProperty;
using quelm::option::CommandProperty;
using quelm::option::TypedProperty;

OptionParser::CommandGroup_show::Command_custom::Command_custom(CommandGroup_show& group)
    : Command(CommandProperty(&group, "show-custom", "l")), services(makeServicesProperty(*this)) {}

OptionParser::CommandGroup_show::CommandGroup_show(quelm::option::Parser& parser)
    : CommandGroup(CommandGroupProperty(&parser.globalCommands(), "Show commands")), custom(*this) {}

// Members are constructed in their declaration order, which is also the order listed here;
// skip-ciphers-protocols is the only option of this command without a short switch.
OptionParser::CommandGroup_config::Command_set::Command_set(CommandGroup_config& group)
    : Command(CommandProperty(&group, "set", "a")),
      skip_ciphers_protocols(TypedProperty<bool>(this, "skip-ciphers-protocols")),
      services(makeServicesProperty(*this)), ciphers(TypedProperty<Strings>(this, "ciphers", "c")),
      protocols(TypedProperty<Strings>(this, "protocols", "p")), custom(TypedProperty<bool>(this, "custom", "C")),
      no_custom(TypedProperty<bool>(this, "no-custom", "f")) {}

OptionParser::CommandGroup_config::Command_disable_tls_compression::Command_disable_tls_compression(
    CommandGroup_config& group)
    : Command(CommandProperty(&group, "disable-tls-compression", "T")), services(makeServicesProperty(*this)) {}

OptionParser::CommandGroup_config::Command_certificate::Command_certificate(CommandGroup_config& group)
    : Command(CommandProperty(&group, "certificate", "t")), services(makeServicesProperty(*this)),
      cert(TypedProperty<std::string>(this, "cert", "z")),
      private_key(TypedProperty<std::string>(this, "private-key", "k")),
      ca_chain(TypedProperty<std::string>(this, "ca-chain", "r")) {}

// dhparams_size is parsed as unsigned, so a negative value is refused at parsing.
OptionParser::CommandGroup_config::Command_strong_dh::Command_strong_dh(CommandGroup_config& group)
    : Command(CommandProperty(&group, "strong-dh", "D")), services(makeServicesProperty(*this)),
      regenerate_dhparams(TypedProperty<bool>(this, "regenerate-dhparams", "G")),
      dhparams_size(TypedProperty<unsigned>(this, "dhparams-size", "S")) {}

OptionParser::CommandGroup_config::CommandGroup_config(quelm::option::Parser& parser)
    : CommandGroup(
          std::move(CommandGroupProperty(&parser.globalCommands(), "Configure commands").canBeSpecifiedTogether(true))),
      set(*this), disable_tls_compression(*this), certificate(*this), strong_dh(*this) {}

// show and config are fully constructed as members before the body runs, so the init methods can
// reach every command and option.
OptionParser::OptionParser() : show(*this), config(*this) {
    initCommandShowCustom();
    initCommandSet();
    initCommandTlsCompression();
    initCommandStrongDh();
    initCommandCertificate();
}

void OptionParser::onSuccess(const std::vector<quelm::option::Command*>&) {
    // A pass that changed no service reloads nothing and only logs that fact.
    if (changedServices().empty()) {
        BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "There are no changes to restart services.";
        return;
    }
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Restart services.";
    // The callback logs each service name as reloadChangedServices reaches it.
    reloadChangedServices(
        [](const std::string& name) { BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "=> " << name << "."; });
}

// Returns an owning pointer, so the table and the options it registers live as long as the caller
// holds it.
std::unique_ptr<OptionParser> makeOptionParser() { return std::make_unique<OptionParser>(); }
