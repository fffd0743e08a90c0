#include "gavrel/settings/ConfigFile.hpp"

#include "error/ApplicationError.hpp"
#include "files/FileReplacement.hpp"
#include "files/LineReader.hpp"
#include "files/RegularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <boost/format.hpp>

using quelm::files::FileMode;
using quelm::files::FileReplacement;
using quelm::files::LineReader;
using quelm::files::Links;

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
    throw quelm::files::readError(path, std::strerror(error));
}

/// Permission bits of a newly created file: 0666 less the umask, and never
/// writable by group or others, since even under umask 0 a root run must not
/// leave server settings that any local user could edit. The umask is read
/// once, and reading it means setting it, so it is put back at once.
mode_t newFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0666);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~(mask | 022));
    }();
    return mode;
}

/// Case folding of the C locale, without asking any locale.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Where a line's text starts after its blanks and tabs; npos for a line
/// that holds nothing else.
std::size_t indentation(std::string_view line) { return line.find_first_not_of(" \t"); }

/// Whether the text at `pos` starts with the key's name (ASCII case ignored)
/// followed by a blank, a tab, the key's separator or the end of the line.
bool carriesKeyAt(std::string_view line, std::size_t pos, const std::string& key) {
    if (key.empty()) return false;
    const std::size_t name = key.size() - 1;
    if (line.size() - pos < name) return false;
    for (std::size_t i = 0; i < name; ++i)
        if (lowerAscii(line[pos + i]) != lowerAscii(key[i])) return false;
    const std::size_t at = pos + name;
    return at == line.size() || line[at] == ' ' || line[at] == '\t' || line[at] == key.back();
}

/// Gives `line` the first directive that it carries, into `text`, and drops
/// that directive. Returns whether the text changed.
bool editLine(std::string_view line, std::vector<Directive>& directives, std::string& text) {
    const std::size_t pos = indentation(line);
    if (pos == std::string_view::npos) return false;
    const auto it = std::find_if(directives.begin(), directives.end(),
                                 [&](const Directive& d) { return carriesKeyAt(line, pos, d.key); });
    if (it == directives.end()) return false;
    text.assign(line.substr(0, pos));
    text += it->key;
    text += it->value;
    directives.erase(it);
    return text != line;
}

} // namespace

bool lineCarriesKey(std::string_view line, const std::string& key) {
    const std::size_t pos = indentation(line);
    return pos != std::string_view::npos && carriesKeyAt(line, pos, key);
}

bool updateConfigFile(const ConfigFile& file, std::vector<Directive>& directives) {
    if (directives.empty()) return false;
    // Held from the read to the rename, so that runs updating this file take turns.
    FileReplacement out(file.path, Links::Follow);

    // Opened once, without following a link or waiting on a FIFO; anything
    // but a regular file is refused.
    const struct stat* existing = out.existing(quelm::files::Use::Read);
    const int in = out.existingDescriptor();

    // The output is written only from the first changed line on: unchanged
    // stretches of the input are copied by the kernel, up to each changed
    // line and, once every directive found its line, to the end.
    bool edited = false;
    off_t copied = 0;
    if (in >= 0) {
        LineReader reader(in);
        std::string_view line;
        off_t offset = 0;
        std::string text;
        while (!directives.empty() && reader.next(line, offset)) {
            if (!editLine(line, directives, text)) continue;
            out.copy(in, copied, offset - copied, file.path);
            text += '\n';
            out.write(text);
            copied = offset + static_cast<off_t>(line.size()) + 1;
            edited = true;
        }
        if (reader.error()) fail(file.path, reader.error());
    }
    if (!edited && directives.empty()) return false;

    if (in >= 0) {
        const off_t rest = out.copy(in, copied, -1, file.path);
        char last = '\n';
        if (rest > 0 && ::pread(in, &last, 1, copied + rest - 1) != 1) fail(file.path, errno);
        if (last != '\n') out.write("\n", 1);
    }
    if (!directives.empty()) {
        std::string block;
        for (const std::string& line : file.header) block += line + '\n';
        for (const Directive& d : directives) block += d.key + d.value + '\n';
        for (const std::string& line : file.footer) block += line + '\n';
        out.write(block);
    }
    if (existing)
        out.commit(FileMode{existing->st_uid, existing->st_gid, static_cast<mode_t>(existing->st_mode & 07777)});
    else
        out.commit(FileMode{::geteuid(), ::getegid(), newFileMode()});
    return true;
}
