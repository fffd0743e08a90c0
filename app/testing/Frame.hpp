#pragma once

#include "app/Application.hpp"
#include "log/GlobalManager.hpp"
#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Parser.hpp"

#include <functional>
#include <string>
#include <vector>

namespace quelm::test {

/// What a program builds before its application: the global log manager
/// with its console on, and a parser with one default command, --go, that
/// runs whatever the test puts into `action`. Passes are separated by "--".
class Frame {
public:
    Frame() {
        logs.initConsole();
        go.executor([this](const option::Command&, const std::vector<std::string>&) {
            if (action) action();
            return true;
        });
        parser.setDefaultCommand(go);
        parser.setCommandLineSeparator("--");
        parser.resetExternalSeparator();
    }

    /// Runs the application on the program name and args.
    static int run(Application& app, std::vector<std::string> args) {
        args.insert(args.begin(), "prog");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        return app.run(static_cast<int>(args.size()), argv.data());
    }

    log::GlobalManager logs;
    option::Parser parser;
    option::CommandGroup group{option::CommandGroupProperty(&parser.globalCommands(), "Test commands")};
    option::Command go{option::CommandProperty(&group, "go", "g")};
    std::function<void()> action;
};

} // namespace quelm::test
