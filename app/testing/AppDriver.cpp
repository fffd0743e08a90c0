/// A small application for the tests that run in the sandbox. It starts up
/// as the tool does, under the tool's name, with one command of its own:
/// set (-a), whose --services list it prints. Switches from the environment:
///   APP_DRIVER_LOADS=N   load the external-command directory N times (1)
///   APP_DRIVER_AGAIN     after the application is gone, parse the line again
///   APP_DRIVER_SYSLOG    listen at /dev/log and print what arrived, one
///                        datagram a line; only over a private /dev
#include "app/Application.hpp"
#include "log/GlobalManager.hpp"
#include "log/testing/DevLog.hpp"
#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Parser.hpp"
#include "option/TypedOption.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <boost/algorithm/string/join.hpp>

using namespace quelm;
using Strings = std::vector<std::string>;

namespace {

class Table : public option::Parser {
public:
    Table() {
        set.executor([this](const option::Command&, const Strings&) {
            std::cout << "set " << boost::algorithm::join(services.value(), ",") << std::endl;
            return true;
        });
        setDefaultCommand(set);
        setCommandLineSeparator("--");
        resetExternalSeparator();
    }

    option::CommandGroup config{
        std::move(option::CommandGroupProperty(&globalCommands(), "Configure commands").canBeSpecifiedTogether(true))};
    option::Command set{option::CommandProperty(&config, "set", "a")};
    option::TypedOption<Strings> services{
        std::move(option::TypedProperty<Strings>(&set, "services", "s").multitoken(true).defaultValue(Strings{"all"}))};
};

int listenAtDevLog() {
    const int listener = quelm::test::listenAtDevLog();
    if (listener < 0) {
        std::perror("app_driver: /dev/log");
        std::exit(70);
    }
    return listener;
}

} // namespace

int main(int argc, char** argv) {
    const int listener = std::getenv("APP_DRIVER_SYSLOG") != nullptr ? listenAtDevLog() : -1;
    const char* loads = std::getenv("APP_DRIVER_LOADS");
    log::GlobalManager logs;
    logs.initConsole();
    Table table;
    int code = 0;
    {
        Application app("gavrel");
        for (int i = loads != nullptr ? std::atoi(loads) : 1; i > 0; --i) app.setExternalCommandsDir("");
        app.setLogLevel(log::ERROR).setVerboseBase(log::DEBUG);
        code = app.run(argc, argv);
    }
    if (std::getenv("APP_DRIVER_AGAIN") != nullptr) table.parse(argc, argv);
    if (listener >= 0) quelm::test::printDatagrams(listener);
    return code;
}
