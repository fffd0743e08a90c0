#pragma once

#include <array>
#include <string>
#include <utility>

namespace quelm::option {

/// The program's identity, shared by the application and the parser.
struct ApplicationInfo {
    enum Text : unsigned {
        Name = 0,       ///< the program name of the usage line, in place of argv[0]
        Header = 1,     ///< printed before the command list of the general help
        FullHeader = 2, ///< printed after the header, in the full listing only
        Footer = 3,     ///< closes the general help, in place of the default-command note
        FullFooter = 4, ///< printed last, in the full listing only
        TextCount = 5,
    };

    ApplicationInfo() = default;
    explicit ApplicationInfo(std::string name) { texts[Name] = std::move(name); }

    std::array<std::string, TextCount> texts;
};

} // namespace quelm::option
