#pragma once

#include <memory>
#include <string>
#include <vector>

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Parser.hpp"
#include "option/TypedOption.hpp"

/// The tool's command table: two command groups, five commands and their
/// options. Each command's texts and handlers are attached by its own
/// initCommand... method, next to the command's code.
class OptionParser : public quelm::option::Parser {
public:
    using Strings = std::vector<std::string>;
    template <class T>
    using Option = quelm::option::TypedOption<T>;

    /// Commands that only show something; one at a time.
    class CommandGroup_show : public quelm::option::CommandGroup {
    public:
        class Command_custom : public quelm::option::Command {
        public:
            explicit Command_custom(CommandGroup_show& group);

            Option<Strings> services;
        };

        explicit CommandGroup_show(quelm::option::Parser& parser);

        Command_custom custom;
    };

    /// Commands that configure services; they may be named together.
    class CommandGroup_config : public quelm::option::CommandGroup {
    public:
        class Command_set : public quelm::option::Command {
        public:
            explicit Command_set(CommandGroup_config& group);

            Option<bool> skip_ciphers_protocols;
            Option<Strings> services;
            Option<Strings> ciphers;
            Option<Strings> protocols;
            Option<bool> custom;
            Option<bool> no_custom;
        };

        class Command_disable_tls_compression : public quelm::option::Command {
        public:
            explicit Command_disable_tls_compression(CommandGroup_config& group);

            Option<Strings> services;
        };

        class Command_certificate : public quelm::option::Command {
        public:
            explicit Command_certificate(CommandGroup_config& group);

            Option<Strings> services;
            Option<std::string> cert;
            Option<std::string> private_key;
            Option<std::string> ca_chain;
        };

        class Command_strong_dh : public quelm::option::Command {
        public:
            explicit Command_strong_dh(CommandGroup_config& group);

            Option<Strings> services;
            Option<bool> regenerate_dhparams;
            Option<unsigned> dhparams_size;
        };

        explicit CommandGroup_config(quelm::option::Parser& parser);

        Command_set set;
        Command_disable_tls_compression disable_tls_compression;
        Command_certificate certificate;
        Command_strong_dh strong_dh;
    };

    OptionParser();

    /// Commits and reloads, once each, the services that the pass changed.
    void onSuccess(const std::vector<quelm::option::Command*>& selected) override;

    CommandGroup_show show;
    CommandGroup_config config;

private:
    void initCommandShowCustom();
    void initCommandSet();
    void initCommandTlsCompression();
    void initCommandStrongDh();
    void initCommandCertificate();
};

std::unique_ptr<OptionParser> makeOptionParser();
