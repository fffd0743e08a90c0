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

/// What is held of one line when every line is read, so that a long line
/// costs no more than this: what a key needs beyond it is read from the file.
constexpr std::size_t kKeptOfALine = 1 << 16;

/// The file being edited, read at given offsets (its position is the line
/// reader's) where a line goes on beyond what was held of it; a block at a
/// time, so that memory stays bounded however long the line.
class Input {
public:
    Input(int fd, const std::string& path) : fd_(fd), path_(path) {}

    /// Whether the bytes at `offset` are `text`.
    bool holds(off_t offset, std::string_view text) {
        for (std::size_t at = 0; at < text.size(); at += kBlock) {
            const std::string_view part = text.substr(at, kBlock);
            if (bytes(offset + static_cast<off_t>(at), part.size()) != part) return false;
        }
        return true;
    }

    /// The offset of the first byte from `offset` up to `end` that is
    /// neither a blank nor a tab; `end` when there is none.
    off_t textAfterBlanks(off_t offset, off_t end) {
        while (offset < end) {
            const std::string_view part =
                bytes(offset, static_cast<std::size_t>(std::min<off_t>(kBlock, end - offset)));
            const std::size_t text = part.find_first_not_of(" \t");
            if (text != std::string_view::npos) return offset + static_cast<off_t>(text);
            offset += static_cast<off_t>(part.size());
        }
        return end;
    }

    /// The `size` bytes at `offset`, which the line reader has seen there.
    std::string_view bytes(off_t offset, std::size_t size) {
        buffer_.resize(size);
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::pread(fd_, buffer_.data() + done, size - done, offset + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(path_, errno);
            if (n == 0) fail(path_, "it changed while it was read");
            done += static_cast<std::size_t>(n);
        }
        return buffer_;
    }

private:
    static constexpr std::size_t kBlock = 1 << 14;

    int fd_;
    const std::string& path_;
    std::string buffer_;
};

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

/// Where the text of a line starts after its blanks and tabs, into `pos`,
/// and into `text` its bytes from there: as many as the longest key needs
/// (`need`), or up to the line's end, so that wherever a key reaches the end
/// of `text` the line ends there too. Of a line longer than what was `kept`
/// of it the rest is read from the file as far as that takes. False for a
/// line of blanks and tabs alone, however long.
bool lineText(Input& input, off_t offset, std::string_view kept, std::size_t length, std::size_t need, std::size_t& pos,
              std::string_view& text) {
    pos = indentation(kept);
    if (pos == std::string_view::npos) {
        if (kept.size() == length) return false;
        const off_t end = offset + static_cast<off_t>(length);
        pos = static_cast<std::size_t>(input.textAfterBlanks(offset + static_cast<off_t>(kept.size()), end) - offset);
        if (pos == length) return false;
    }
    if (pos < kept.size() && (kept.size() == length || kept.size() - pos >= need))
        text = kept.substr(pos);
    else
        text = input.bytes(offset + static_cast<off_t>(pos), std::min(need, length - pos));
    return true;
}

/// The first directive whose key starts a line's `text` (see lineText);
/// directives.size() when there is none.
std::size_t carrier(std::string_view text, const std::vector<Directive>& directives) {
    const auto it = std::find_if(directives.begin(), directives.end(),
                                 [&](const Directive& d) { return carriesKeyAt(text, 0, d.key); });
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
        std::size_t need = 0;
        for (const Directive& d : directives) need = std::max(need, d.key.size());
        Input input(in, file.path);
        LineReader reader(in, every ? kKeptOfALine : std::numeric_limits<std::size_t>::max());
        std::string_view line;
        std::string_view text;
        off_t offset = 0;
        std::size_t pos = 0;
        std::string setting;
        while ((every || !directives.empty()) && reader.next(line, offset)) {
            if (!lineText(input, offset, line, reader.length(), need, pos, text)) continue;
            const std::size_t found = carrier(text, directives);
            if (found == directives.size()) continue;
            // The line keeps its indentation; the directive replaces the rest.
            setting = directives[found].key + directives[found].value;
            if (every)
                matched[found] = true;
            else
                directives.erase(directives.begin() + static_cast<std::ptrdiff_t>(found));
            if (reader.length() - pos == setting.size() &&
                (reader.cut() ? input.holds(offset + static_cast<off_t>(pos), setting) : line.substr(pos) == setting))
                continue;
            out.copy(in, copied, offset + static_cast<off_t>(pos) - copied, file.path);
            setting += '\n';
            out.write(setting);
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
