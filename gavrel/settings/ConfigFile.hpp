#pragma once

#include <string>
#include <string_view>
#include <vector>

/// One setting for a text configuration file. `key` is the directive's name
/// followed by its separator (a blank or "="), which is always its last
/// character; the line that stands for the setting is `key` + `value`.
struct Directive {
    std::string key;
    std::string value;
};

/// The target of one edit: the file, and the lines that frame the directives
/// appended to it.
struct ConfigFile {
    std::string path;
    std::vector<std::string> header;
    std::vector<std::string> footer;
};

/// Whether `line` carries `key`: after its blanks and tabs it starts with
/// the key's name (ASCII case ignored) followed by a blank, a tab, the key's
/// separator or the end of the line. This is how the editor finds the line
/// of a directive.
bool lineCarriesKey(std::string_view line, const std::string& key);

/// Which lines of the file a directive takes.
enum class Lines {
    /// The first line that carries its key; the file is read only up to the
    /// line of the last directive.
    First,
    /// Every line that carries its key, for a file read as shell
    /// assignments, where the last line of a key wins. The whole file is
    /// read, and of a line only the first 64 KiB are held; what a key needs
    /// beyond them is read from the file, so every line is judged whole.
    Every,
};

/// Rewrites the first line of `file.path` that carries each directive's key
/// (see lineCarriesKey; indentation kept, the rest of the line replaced), or
/// every such line as `lines` says, and appends the directives that found no
/// line, framed by the header and footer. A line carrying several keys goes
/// to the first of them in the list. A missing file is created; a symbolic
/// link is followed and the file it names rewritten. Only root may control
/// the way to the file (see quelm::files::FileReplacement): otherwise the
/// file is refused (RefusedWay) and nothing is read, written or created.
/// Consumes `directives`: each one is removed once it matched a line.
///
/// The file is processed line by line, so memory is bounded by its longest
/// line (with Lines::Every, by what is held of one), not its size. Returns
/// true when the file's content changed; an unchanged file is not touched
/// and no temporary file is made. With no directive the file is neither
/// judged nor read. The file is replaced only by a complete result, through
/// FileReplacement (which also makes runs that update it take turns): on any
/// failure it is left as it was, and no temporary file remains.
///
/// Throws quelm::ApplicationError (exit code 1) when the file cannot be read
/// or the result cannot be written or put in place.
bool updateConfigFile(const ConfigFile& file, std::vector<Directive>& directives, Lines lines = Lines::First);
