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

/// Rewrites the first line of `file.path` that carries each directive's key
/// (see lineCarriesKey; indentation kept, the rest of the line replaced) and
/// appends the directives that found no line, framed by the header and
/// footer. A missing file is created; a symbolic link is followed and the
/// file it names rewritten. Only root may control the way to the file (see
/// quelm::files::requireRootWay): otherwise the file is refused (RefusedWay)
/// and nothing is read, written or created. Consumes `directives`: each one
/// is removed as it matches a line.
///
/// The file is processed line by line, so memory is bounded by its longest
/// line, not its size, and it is read only up to the line of the last
/// directive when nothing changes. Returns true when the file's content
/// changed; an unchanged file is not touched and no temporary file is made.
/// The file is replaced only by a complete result, through FileReplacement
/// (which also makes runs that update it take turns): on any failure it is
/// left as it was, and no temporary file remains.
///
/// Throws quelm::ApplicationError (exit code 1) when the file cannot be read
/// or the result cannot be written or put in place.
bool updateConfigFile(const ConfigFile& file, std::vector<Directive>& directives);
