#pragma once

#include <string>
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

/// Whether the editor takes `line` for a line of `key`: after its indentation
/// (blanks and tabs) it starts with the key's name, ASCII case ignored,
/// followed by a blank, a tab, the key's separator or the end of the line.
bool lineCarriesKey(const std::string& line, const std::string& key);

/// Rewrites the first line of `file.path` that carries each directive's key
/// (ASCII case ignored, indentation kept, the rest of the line replaced) and
/// appends the directives that found no line, framed by the header and footer.
/// A missing file is created. Consumes `directives`: each one is removed as it
/// matches a line.
///
/// Returns true when the file's content changed; an unchanged file is not
/// touched. The file is replaced only by a complete result: on any failure it
/// is left as it was, and no temporary file remains.
///
/// Throws quelm::ApplicationError (exit code 1) when the file cannot be read or
/// the result cannot be written, and boost::filesystem::filesystem_error when
/// the file cannot be resolved or replaced.
bool updateConfigFile(const ConfigFile& file, std::vector<Directive>& directives);
