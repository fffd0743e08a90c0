/// Runs the custom settings store at its real path, for tests in the sandbox:
///   gavrel_custom_settings_driver save SERVICE PROTO,PROTO CIPHER:CIPHER
///   gavrel_custom_settings_driver load SERVICE
///   gavrel_custom_settings_driver remove SERVICE
/// `load` prints "protocols=[a|b] ciphers=[c|d]" or "none"; an error goes to
/// stderr with exit status 1.

#include <iostream>
#include <string>
#include <vector>

#include <boost/algorithm/string/join.hpp>

#include "gavrel/settings/CustomSettings.hpp"
#include "gavrel/settings/testing/ProtocolArguments.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 4 && args[0] == "save") {
            saveCustomSettings(args[1], quelm::test::protocolFromArguments(args[2], args[3]));
        } else if (args.size() == 2 && args[0] == "load") {
            const std::unique_ptr<Protocol> settings = loadCustomSettings(args[1]);
            if (!settings)
                std::cout << "none\n";
            else
                std::cout << "protocols=[" << boost::algorithm::join(settings->protocols, "|") << "] ciphers=["
                          << boost::algorithm::join(settings->ciphers, "|") << "]\n";
        } else if (args.size() == 2 && args[0] == "remove") {
            removeCustomSettings(args[1]);
        } else {
            std::cerr << "usage: " << argv[0] << " save|load|remove SERVICE [...]\n";
            return 64;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
