/// Edits one configuration file, for tests that need the editor to run at the
/// server's real paths:  gavrel_config_driver PATH [KEY VALUE]...
/// Prints "changed" or "unchanged"; an error goes to stderr with a non-zero
/// exit status.

#include "error/ApplicationError.hpp"
#include "gavrel/settings/ConfigFile.hpp"

#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) {
        std::cerr << "usage: " << argv[0] << " PATH [KEY VALUE]...\n";
        return 64;
    }
    const ConfigFile file{argv[1], {}, {}};
    std::vector<Directive> directives;
    for (int i = 2; i < argc; i += 2) directives.push_back({argv[i], argv[i + 1]});
    try {
        std::cout << (updateConfigFile(file, directives) ? "changed" : "unchanged") << '\n';
        return 0;
    } catch (const quelm::ApplicationError& e) {
        std::cerr << e.what() << '\n';
        return e.exitCode();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
