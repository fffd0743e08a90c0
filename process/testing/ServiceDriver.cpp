// Test driver: runs queries and actions of one service object at the
// server's real paths and prints one line per step, for the sandbox tests.
//
//   quelm_service_driver SERVICE STEP...
//
// SERVICE: apache, courier, courier-imapd, courier-imaps, courier-pop3d,
// courier-pop3s, dovecot, korrin, nginx, postfix, qmail, or plain:NAME.
// STEP: installed, enabled, running, version, ensure, enable, disable, start,
// stop, restart, reload, apachectl, postconf, or detect (the version
// detection itself, whose errors the version query hides).

#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

#include "process/ApacheService.hpp"
#include "process/CourierService.hpp"
#include "process/DovecotService.hpp"
#include "process/KorrinService.hpp"
#include "process/NginxService.hpp"
#include "process/PostfixService.hpp"
#include "process/QmailService.hpp"

using namespace quelm::process;

namespace {

// Lets the detect step reach the version detection through dynamic_cast, since every service the
// driver makes also derives from this.
struct Detector {
    virtual ~Detector() = default;
    virtual void detectVersionNow() = 0;
};

/// A service whose version detection can be called directly.
template <typename T>
struct Probed : T, Detector {
    using T::T;
    // Calls updateVersion directly, so its errors reach the driver instead of being hidden the way
    // the version query hides them.
    void detectVersionNow() override { this->updateVersion(); }
};

std::unique_ptr<Service> makeService(const std::string& kind) {
    // For "plain:web" the part after the six-character prefix, "web", names a plain Service.
    if (kind.rfind("plain:", 0) == 0) return std::make_unique<Probed<Service>>(kind.substr(6));
    // Built on the first call; each entry makes a new Probed service, so every kind can answer the
    // detect step.
    static const std::map<std::string, std::function<std::unique_ptr<Service>()>> factories{
        {"apache", [] { return std::make_unique<Probed<ApacheService>>(); }},
        {"courier", [] { return std::make_unique<Probed<CourierService>>(); }},
        {"courier-imapd", [] { return std::make_unique<Probed<CourierImapdService>>(); }},
        {"courier-imaps", [] { return std::make_unique<Probed<CourierImapsService>>(); }},
        {"courier-pop3d", [] { return std::make_unique<Probed<CourierPop3dService>>(); }},
        {"courier-pop3s", [] { return std::make_unique<Probed<CourierPop3sService>>(); }},
        {"dovecot", [] { return std::make_unique<Probed<DovecotService>>(); }},
        {"korrin", [] { return std::make_unique<Probed<KorrinService>>(); }},
        {"nginx", [] { return std::make_unique<Probed<NginxService>>(); }},
        {"postfix", [] { return std::make_unique<Probed<PostfixService>>(); }},
        {"qmail", [] { return std::make_unique<Probed<QmailService>>(); }},
    };
    const auto it = factories.find(kind);
    // An unknown kind yields null, which main reports with exit status 64.
    return it == factories.end() ? nullptr : it->second();
}

std::string yesNo(bool value) { return value ? "true" : "false"; }

std::string versionOf(Service& service) {
    std::string numbers;
    // Numbers are joined by commas, so version {1,24,0} with text "1.24.0" prints as [1,24,0]
    // '1.24.0', and an empty version prints as [].
    for (int n : service.version()) numbers += (numbers.empty() ? "" : ",") + std::to_string(n);
    return "[" + numbers + "] '" + service.versionString() + "'";
}

std::string step(Service& service, const std::string& name) {
    using Action = std::function<std::string(Service&)>;
    // The apachectl, postconf and detect steps cast a reference, which throws std::bad_cast for a
    // service of another type; main prints that as an error line.
    static const std::map<std::string, Action> steps{
        {"installed", [](Service& s) { return yesNo(s.isInstalled()); }},
        {"enabled", [](Service& s) { return yesNo(s.isEnabled()); }},
        {"running", [](Service& s) { return yesNo(s.isRunning()); }},
        {"version", versionOf},
        {"ensure", [](Service& s) { return s.ensureInstalled(), std::string("ok"); }},
        {"enable", [](Service& s) { return yesNo(s.enable()); }},
        {"disable", [](Service& s) { return yesNo(s.disable()); }},
        {"start", [](Service& s) { return yesNo(s.start()); }},
        {"stop", [](Service& s) { return yesNo(s.stop()); }},
        {"restart", [](Service& s) { return yesNo(s.restart()); }},
        {"reload", [](Service& s) { return yesNo(s.reload()); }},
        {"apachectl", [](Service& s) { return dynamic_cast<ApacheService&>(s).apachectl(); }},
        {"postconf", [](Service& s) { return dynamic_cast<PostfixService&>(s).postconf(); }},
        {"detect", [](Service& s) { return dynamic_cast<Detector&>(s).detectVersionNow(), versionOf(s); }},
    };
    const auto it = steps.find(name);
    // An unknown step is printed as its result instead of ending the run, so the later steps still
    // run.
    if (it == steps.end()) return "unknown step";
    return it->second(service);
}

} // namespace

// Exit status 64 marks a usage error; once the service exists the exit status is always 0, and the
// outcome of each step is read from the output.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: quelm_service_driver SERVICE STEP...\n";
        return 64;
    }
    const std::unique_ptr<Service> service = makeService(argv[1]);
    if (!service) {
        std::cerr << "unknown service " << argv[1] << "\n";
        return 64;
    }
    // All steps run on the same service object, so state detected by an early step carries over to
    // the later ones.
    for (int i = 2; i < argc; ++i) {
        std::string result;
        try {
            result = step(*service, argv[i]);
        } catch (const std::exception& e) {
            // An exception becomes an "error: ..." line, and the run goes on with the next step.
            result = std::string("error: ") + e.what();
        }
        std::cout << argv[i] << " " << result << std::endl;
    }
    return 0;
}
