/// Sets the protocols and ciphers of the Courier files in a directory as the
/// tool does (every line that carries a key takes the new value):
///   gavrel_bench_courier DIR
/// DIR holds imapd-ssl and pop3d-ssl; nothing is reloaded.

#include <exception>
#include <iostream>
#include <memory>

#include "gavrel/modules/CourierModule.hpp"
#include "process/CourierService.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " DIR\n";
        return 64;
    }
    CourierModule module(std::make_shared<quelm::process::CourierService>(), argv[1], argv[1]);
    try {
        module.onSetProtocol(Protocol{{"TLSv1.2"}, {"HIGH", "!aNULL"}});
        std::cout << (module.commit() ? "changed" : "unchanged") << '\n';
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
