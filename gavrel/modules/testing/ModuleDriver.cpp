// Test driver: runs module operations at the server's real paths, for tests
// inside the sandbox. Prints the log records, then one line per reload or
// installed query.
//
//   module_driver OP... where OP is one of
//     protocol SERVICE PROTO,PROTO CIPHER:CIPHER
//     dh SERVICE SIZE
//     compression SERVICE        (switches compression off)
//     certificate SERVICE FILE   (FILE is "-" for no certificate; it is kept)
//     commit                     (reloads the recorded services once each)
//     installed SERVICE          (prints "installed SERVICE yes" or "... no")
// and last prints "exit CODE", the exit code the operations set.
#include <iostream>
#include <string>
#include <vector>

#include "app/testing/ApplicationDouble.hpp"
#include "log/testing/LogCapture.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"
#include "gavrel/modules/ReloadChangedServices.hpp"
#include "gavrel/settings/testing/ProtocolArguments.hpp"

int main(int argc, char** argv) {
    quelm::test::ApplicationDouble app;
    quelm::test::LogCapture log;
    std::vector<std::string> results;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& op = args[i];
        if (op == "protocol" && i + 3 < args.size()) {
            const Protocol protocol = quelm::test::protocolFromArguments(args[i + 2], args[i + 3]);
            getModule(args[i + 1]).setProtocol(args[i + 1], protocol);
            i += 3;
        } else if (op == "dh" && i + 2 < args.size()) {
            getModule(args[i + 1]).setDhParam(args[i + 1], std::stoul(args[i + 2]));
            i += 2;
        } else if (op == "compression" && i + 1 < args.size()) {
            getModule(args[i + 1]).setTlsCompression(args[i + 1], false);
            i += 1;
        } else if (op == "certificate" && i + 2 < args.size()) {
            // The file belongs to the test: this holder does not remove it.
            const quelm::files::TempFilePtr certificate =
                args[i + 2] == "-"
                    ? quelm::files::emptyFileHandle()
                    : quelm::files::TempFilePtr(new std::string(args[i + 2]), [](std::string* path) { delete path; });
            getModule(args[i + 1]).setCertificate(args[i + 1], certificate);
            i += 2;
        } else if (op == "installed" && i + 1 < args.size()) {
            results.push_back("installed " + args[i + 1] + " " + (getModule(args[i + 1]).isInstalled() ? "yes" : "no"));
            i += 1;
        } else if (op == "commit") {
            for (const ReloadResult& reload : reloadChangedServices())
                results.push_back("reload " + reload.service + " " + (reload.ok ? "ok" : "failed"));
        } else {
            std::cerr << "module_driver: bad arguments at '" << op << "'\n";
            return 64;
        }
    }
    for (const std::string& line : log.lines()) std::cout << line << '\n';
    for (const std::string& line : results) std::cout << line << '\n';
    std::cout << "exit " << app.exitCode() << '\n';
    return 0;
}
