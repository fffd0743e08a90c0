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
#include <limits>
#include <string_view>

#include <boost/format.hpp>

using quelm::files::FileMode;
using quelm::files::FileReplacement;
using quelm::files::LineReader;
using quelm::files::Links;

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw quelm::files::readError(path, reason);
}

[[noreturn]] void fail(const std::string& path, int error) { fail(path, std::strerror(error)); }

/// What is held of one line when every line is read: enough for any key
/// after any sane indentation, so that a long line costs no more than this.
constexpr std::size_t kKeptOfALine = 1 << 16;

/// Whether the bytes of `fd` at `offset` are `text`, for a line of which
/// only the start was held.
bool holds(int fd, off_t offset, std::string_view text) {
    char buffer[1 << 14];
    while (!text.empty()) {
        const ssize_t n = ::pread(fd, buffer, std::min(sizeof buffer, text.size()), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || text.compare(0, static_cast<std::size_t>(n), buffer, static_cast<std::size_t>(n)) != 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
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

/// The first directive that `line` carries, into `text`: its indentation,
/// the key and the value. directives.size() when it carries none.
std::size_t carrier(std::string_view line, const std::vector<Directive>& directives, std::string& text) {
    const std::size_t pos = indentation(line);
    if (pos == std::string_view::npos) return directives.size();
    const auto it = std::find_if(directives.begin(), directives.end(),
                                 [&](const Directive& d) { return carriesKeyAt(line, pos, d.key); });
    if (it == directives.end()) return directives.size();
    text.assign(line.substr(0, pos));
    text += it->key;
    text += it->value;
    return static_cast<std::size_t>(it - directives.begin());
}

} // namespace

bool lineCarriesKey(std::string_view line, const std::string& key) {
    const std::size_t pos = indentation(line);
    return pos != std::string_view::npos && carriesKeyAt(line, pos, key);
}

bool updateConfigFile(const ConfigFile& file, std::vector<Directive>& directives, Lines lines) {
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
    const bool every = lines == Lines::Every;
    std::vector<bool> matched(directives.size(), false);
    bool edited = false;
    off_t copied = 0;
    if (in >= 0) {
        LineReader reader(in, every ? kKeptOfALine : std::numeric_limits<std::size_t>::max());
        std::string_view line;
        off_t offset = 0;
        std::string text;
        while ((every || !directives.empty()) && reader.next(line, offset)) {
            if (reader.cutInIndentation())
                fail(file.path, "a line is indented by more than " + std::to_string(kKeptOfALine) + " bytes");
            const std::size_t found = carrier(line, directives, text);
            if (found == directives.size()) continue;
            if (every)
                matched[found] = true;
            else
                directives.erase(directives.begin() + static_cast<std::ptrdiff_t>(found));
            if (reader.cut() ? text.size() == reader.length() && holds(in, offset, text) : text == line) continue;
            out.copy(in, copied, offset - copied, file.path);
            text += '\n';
            out.write(text);
            copied = offset + static_cast<off_t>(reader.length()) + 1;
            edited = true;
        }
        if (reader.error()) fail(file.path, reader.error());
    }
    if (every) {
        std::vector<Directive> left;
        for (std::size_t i = 0; i < directives.size(); ++i)
            if (!matched[i]) left.push_back(std::move(directives[i]));
        directives = std::move(left);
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
        out.commit(FileMode{existing->st_uid, existing->st_gid, static_cast<mode_t>(existing->st_mode & 07777),
                            quelm::files::Acl::Kept});
    else
        out.commit(FileMode{::geteuid(), ::getegid(), newFileMode(), quelm::files::Acl::Kept});
    return true;
}
