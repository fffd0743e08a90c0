/*
 * Writes the program's help to a stream. printHelp picks the general help when no command is
 * named, with the global options, the command groups and the application texts. Otherwise it
 * writes the help of the named commands, with each one's options and texts. Every list comes from
 * its registry's cached getDescription at the context's line length. All lists share one option
 * column width so their descriptions line up. printWrapped word-wraps the free texts and the usage
 * line.
 */
#include "option/detail/HelpPrinter.hpp"

#include "option/ApplicationInfo.hpp"
#include "option/Command.hpp"
#include "option/GlobalCommandMap.hpp"
#include "option/GlobalOptionMap.hpp"
#include "option/detail/DisplayName.hpp"

#include <boost/format.hpp>
#include <boost/tokenizer.hpp>

#include <algorithm>
#include <ostream>

namespace quelm::option::detail {

namespace {

using Tokenizer = boost::tokenizer<boost::char_separator<char>>;
using DescriptionPtr = DescriptionMapStorage::DescriptionPtr;

bool hasEntries(const DescriptionPtr& description) { return !description->options().empty(); }

/// One option column for every list, so that they line up.
unsigned columnWidth(const std::vector<DescriptionPtr>& descriptions) {
    // Lists without entries are skipped, as they are never printed; the result is 0 when all are
    // empty.
    unsigned width = 0;
    for (const DescriptionPtr& description : descriptions) {
        if (hasEntries(description)) width = std::max(width, description->get_option_column_width());
    }
    return width;
}

void printDescription(std::ostream& out, const DescriptionPtr& description, unsigned width) {
    if (!hasEntries(description)) return;
    // The blank line before each list; an empty list prints nothing, not even this break.
    out << '\n';
    description->print(out, width);
}

void printText(const HelpContext& context, const std::string& text) {
    if (!text.empty()) printWrapped(context, text);
}

void finish(std::ostream& out) {
    // Ends the help with one more line break after the last text or list, then flushes.
    out.put(out.widen('\n'));
    out.flush();
}

const std::string& infoText(const ApplicationInfo* info, ApplicationInfo::Text index) {
    static const std::string none;
    // Without application info every text reads as empty.
    return info != nullptr ? info->texts[index] : none;
}

void printGeneralHelp(const HelpSource& source) {
    const HelpContext& context = source.context;
    const bool full = source.full;
    std::string note;
    // The default-command note is built only when no footer is set, because a footer is printed in
    // its place below.
    if (infoText(source.info, ApplicationInfo::Footer).empty() && source.defaultCommand != nullptr) {
        const std::string name = commandSwitchName(*source.defaultCommand);
        note = (boost::format("If a command is not specified, the default command '%1%' will be executed. "
                              "To see the help, add '%1% --help' to the command line.") %
                name)
                   .str();
    }
    const DescriptionPtr options = source.options.getDescription(context.lineLength, full);
    const DescriptionPtr commands = source.commands.getDescription(context.lineLength, full);
    const unsigned width = columnWidth({options, commands});

    // The order is usage, options, header (plus the full header), commands, then footer or note
    // (plus the full footer).
    printWrapped(context, "Usage: " + context.programName + " --<COMMAND>" + " [OPTIONS]...");
    printDescription(context.out, options, width);
    printText(context, infoText(source.info, ApplicationInfo::Header));
    if (full) printText(context, infoText(source.info, ApplicationInfo::FullHeader));
    printDescription(context.out, commands, width);
    const std::string& footer = infoText(source.info, ApplicationInfo::Footer);
    printText(context, footer.empty() ? note : footer);
    if (full) printText(context, infoText(source.info, ApplicationInfo::FullFooter));
    finish(context.out);
}

void printCommandHelp(const HelpSource& source, const std::vector<Command*>& commands) {
    const HelpContext& context = source.context;
    const bool full = source.full;
    std::vector<DescriptionPtr> descriptions{source.options.getDescription(context.lineLength, full)};
    std::string usage = "Usage: " + context.programName;
    for (Command* command : commands) {
        // A command without an owner raises the misuse error before anything is written.
        if (command->owner() == nullptr) throwCommandMisuse(*command);
        // descriptions[0] holds the global options, so the list of command i sits at i + 1.
        descriptions.push_back(command->getDescription(context.lineLength, full));
        usage += " " + commandSwitchName(*command);
    }
    const unsigned width = columnWidth(descriptions);

    printWrapped(context, usage + " [OPTIONS]...");
    printDescription(context.out, descriptions.front(), width);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Command& command = *commands[i];
        if (const NameStorage* names = command.findNameStorage()) {
            printText(context, names->description);
            if (full) printText(context, names->fullDescription);
        }
        printDescription(context.out, descriptions[i + 1], width);
        // helpText follows the command's options, e.g. "Runs when no command is named." in the
        // tests.
        if (const CommandStorage* actions = command.findCommandStorage()) {
            printText(context, actions->helpText);
            if (full) printText(context, actions->fullHelpText);
        }
    }
    finish(context.out);
}

} // namespace

void printWrapped(const HelpContext& context, const std::string& text) {
    std::ostream& out = context.out;
    // keep_empty_tokens keeps the empty lines of a text such as "a\n\nb" and the empty words
    // between repeated blanks.
    const boost::char_separator<char> lineBreaks("\n", "", boost::keep_empty_tokens);
    const boost::char_separator<char> blanks(" \t", "", boost::keep_empty_tokens);
    for (const std::string& line : Tokenizer(text, lineBreaks)) {
        out << '\n';
        unsigned used = 0;
        bool atLineStart = true;
        // used counts the columns of the current output line; each word after the first costs its
        // length plus one for the space.
        for (const std::string& word : Tokenizer(line, blanks)) {
            if (!atLineStart) {
                used += static_cast<unsigned>(word.size()) + 1;
                // e.g. "aaa bbb ccc" at 7: "bbb" brings used to 7 and fits, while "ccc" would make
                // 11 and starts a new line.
                if (used <= context.lineLength) {
                    out << ' ' << word;
                    continue;
                }
                out << '\n';
                used = 0;
                atLineStart = true;
            }
            // Empty words at a line start are dropped, so leading blanks vanish; after a word each
            // empty token still adds a space, so "a  b" keeps both blanks.
            if (word.empty()) continue;
            // A word longer than the line is still written whole, on a line of its own.
            out << word;
            used += static_cast<unsigned>(word.size());
            atLineStart = false;
        }
    }
    // The closing break after the last line; with the break before each line, "text\n" ends in a
    // blank line.
    out << '\n';
}

void printHelp(const HelpSource& source, const std::vector<Command*>& commands) {
    if (commands.empty())
        printGeneralHelp(source);
    else
        printCommandHelp(source, commands);
}

} // namespace quelm::option::detail
