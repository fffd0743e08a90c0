/// Sets one directive in a configuration file with the tool's editor:
///   gavrel_bench_edit KEY VALUE PATH
/// (the file last, as `sed -i` takes it)

#include <exception>
#include <iostream>

#include "gavrel/settings/ConfigFile.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " KEY VALUE PATH\n";
        return 64;
    }
    std::vector<Directive> directives{{argv[1], argv[2]}};
    try {
        std::cout << (updateConfigFile(ConfigFile{argv[3], {}, {}}, directives) ? "changed" : "unchanged") << '\n';
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
