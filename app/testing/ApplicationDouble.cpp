// A stand-in for the application object in unit tests of code that only
// records exit codes. It keeps the exit code and nothing else.
#include "app/Application.hpp"

namespace quelm {

namespace {
Application* current = nullptr;
int exitCode = 0;
std::string lastReason;
} // namespace

struct Application::Ctx_ {};

Application::Application(std::string name) {
    if (name.empty()) throw ApplicationError("Application name should be specified.", 1);
    if (current) throw ApplicationError("Application is already initialized.", 1);
    current = this;
    exitCode = 0;
}

Application::~Application() {
    if (current == this) current = nullptr;
}

Application& Application::instance() {
    if (!current) throw ApplicationError("Application isn't initialized.", 1);
    return *current;
}

void Application::setExitCode(int code, const std::string& reason) {
    exitCode = code;
    lastReason = reason;
}

void Application::setExitCode(const std::string& reason) { setExitCode(1, reason); }

namespace testing {
int exitCode() { return quelm::exitCode; }
const std::string& lastReason() { return quelm::lastReason; }
} // namespace testing

} // namespace quelm
