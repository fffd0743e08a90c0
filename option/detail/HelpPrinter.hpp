#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quelm::option {

struct ApplicationInfo;
class Command;
class GlobalCommandMap;
class GlobalOptionMap;

namespace detail {

/// Where and how wide the help is written.
struct HelpContext {
    std::string programName;
    unsigned lineLength;
    std::ostream& out;
};

/// Writes a text word-wrapped at the line length, with a line break before
/// each of its lines and one after the last.
void printWrapped(const HelpContext& context, const std::string& text);

/// What the help shows besides the commands asked for.
struct HelpSource {
    HelpContext context;
    bool full; ///< the full listing, with hidden entries and texts
    const Command* defaultCommand;
    const ApplicationInfo* info;
    GlobalOptionMap& options;
    GlobalCommandMap& commands;
};

/// The help of the listed commands, or the general help for none.
void printHelp(const HelpSource& source, const std::vector<Command*>& commands);

} // namespace detail
} // namespace quelm::option
