/*
 * Starts the tool. It sets up cleanup and child tracking, console logging, and an option parser
 * whose default command is set, then lets the application run argv and returns its exit code.
 */
#include <memory>

#include "app/Application.hpp"
#include "gavrel/OptionParser.hpp"
#include "files/SignalCleanup.hpp"
#include "log/GlobalManager.hpp"
#include "process/ChildHook.hpp"

using quelm::files::installSignalCleanup;

int main(int argc, char** argv) {
    // An interrupted run removes its temporary files and ends the programs it started.
    installSignalCleanup();
    quelm::process::setChildHook(quelm::files::watchChild);
    auto logManager = std::make_unique<quelm::log::GlobalManager>();
    logManager->initConsole();
    std::unique_ptr<OptionParser> parser = makeOptionParser();
    parser->setDefaultCommand(parser->globalCommands().getCommand("set"));
    // '--' splits the arguments into passes that run in turn.
    parser->setCommandLineSeparator("--").resetExternalSeparator();
    auto application = std::make_unique<quelm::Application>("gavrel");
    application->setExternalCommandsDir("");
    // Only errors show by default; -v lowers the threshold towards DEBUG.
    application->setLogLevel(quelm::log::ERROR).setVerboseBase(quelm::log::DEBUG);
    const int exitCode = application->run(argc, argv);
    application.reset();
    parser.reset();
    logManager.reset();
    return exitCode;
}
