#include "gavrel/settings/ConfigFile.hpp"

#include "app/ApplicationError.hpp"
#include "gavrel/settings/Descriptor.hpp"
#include "gavrel/settings/TempFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <locale>
#include <system_error>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>
#include <boost/range/iterator_range.hpp>

namespace fs = boost::filesystem;

namespace {

const char* const kCreateTemp = "Can not create temporary file for '%1%'.";
const char* const kPermissions = "Can't change permissions for the file '%1%'.";
const char* const kRead = "Can not read the file '%1%': %2%.";
const char* const kWriteTemp = "Can not write the temporary file for '%1%': %2%.";
const char* const kWrite = "Can not write the file '%1%': %2%.";

[[noreturn]] void fail(const char* format, const std::string& path) {
    throw quelm::ApplicationError((boost::format(format) % path).str(), 1);
}

[[noreturn]] void fail(const char* format, const std::string& path, const std::string& reason) {
    throw quelm::ApplicationError((boost::format(format) % path % reason).str(), 1);
}

[[noreturn]] void fail(const char* format, const std::string& path, int error) {
    fail(format, path, std::generic_category().message(error));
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

/// What the edit starts from.
struct Target {
    bool exists = false;
    struct stat status {};
    std::string text;
};

Target readTarget(const std::string& path) {
    Target target;
    // Non-blocking, so that a FIFO at the path is refused rather than waited on.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return target;
        fail(kRead, path, errno);
    }
    if (::fstat(fd.get(), &target.status) != 0) fail(kRead, path, errno);
    if (S_ISDIR(target.status.st_mode)) fail(kRead, path, EISDIR);
    if (!S_ISREG(target.status.st_mode)) fail(kRead, path, "not a regular file");
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0)
            target.text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            fail(kRead, path, errno);
    }
    target.exists = true;
    return target;
}

} // namespace

bool lineCarriesKey(const std::string& line, const std::string& key) {
    const std::size_t pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos || key.empty()) return false;
    const std::size_t name = key.size() - 1;
    if (line.size() - pos < name) return false;
    const auto first = line.begin() + static_cast<std::ptrdiff_t>(pos);
    if (!boost::algorithm::iequals(boost::make_iterator_range(first, first + static_cast<std::ptrdiff_t>(name)),
                                   boost::make_iterator_range(key.begin(), key.end() - 1),
                                   std::locale::classic()))
        return false;
    const std::size_t at = pos + name;
    return at == line.size() || line[at] == ' ' || line[at] == '\t' || line[at] == key.back();
}

namespace {

/// Gives `line` the first directive that it carries and drops that directive.
/// Returns whether the text changed.
bool editLine(std::string& line, std::vector<Directive>& directives) {
    const std::size_t pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos) return false;
    const auto it = std::find_if(directives.begin(), directives.end(),
                                 [&](const Directive& d) { return lineCarriesKey(line, d.key); });
    if (it == directives.end()) return false;
    std::string text = line.substr(0, pos) + it->key + it->value;
    directives.erase(it);
    if (text == line) return false;
    line = std::move(text);
    return true;
}

/// Builds the edited content in `out`; returns whether it differs from `in`.
bool editText(const std::string& in, const ConfigFile& file, std::vector<Directive>& directives,
              std::string& out) {
    bool edited = false;
    for (std::size_t begin = 0; begin < in.size();) {
        std::size_t end = in.find('\n', begin);
        if (end == std::string::npos) end = in.size();
        std::string line = in.substr(begin, end - begin);
        begin = end + 1;
        edited = editLine(line, directives) || edited;
        out += line;
        out += '\n';
    }
    if (directives.empty()) return edited;
    for (const std::string& line : file.header) out += line + '\n';
    for (const Directive& d : directives) out += d.key + d.value + '\n';
    for (const std::string& line : file.footer) out += line + '\n';
    return true;
}

/// Writes `text` into a temporary file beside `target` and renames it over
/// `target`, so the target is either the old file or the complete new one.
/// The new file takes the old one's owner, group and mode, or new-file bits.
/// Returns false, with no temporary file left, when an existing target is a
/// mount point (a file bind-mounted into place), which no rename can replace.
bool replaceFile(const std::string& path, const std::string& target, const std::string& text,
                 const struct stat* old) {
    TempFilePtr temp = makeTempFile(target);
    if (!temp) fail(kCreateTemp, path);
    Descriptor fd(::open(temp->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) fail(kCreateTemp, path);
    if (const int error = writeAt(fd.get(), text.data(), text.size(), 0)) fail(kWriteTemp, path, error);
    if (::fsync(fd.get()) != 0) fail(kWriteTemp, path, errno);
    // The owner goes first: changing it clears the set-id bits.
    const bool permitted = old ? ::fchown(fd.get(), old->st_uid, old->st_gid) == 0 &&
                                     ::fchmod(fd.get(), old->st_mode & 07777) == 0
                               : ::fchmod(fd.get(), newFileMode()) == 0;
    if (!permitted) fail(kPermissions, *temp);
    if (!fd.close()) fail(kWriteTemp, path, errno);
    boost::system::error_code ec;
    fs::rename(*temp, target, ec);
    if (ec) {
        if (old && (ec == boost::system::errc::device_or_resource_busy ||
                    ec == boost::system::errc::cross_device_link))
            return false;
        throw fs::filesystem_error("boost::filesystem::rename", *temp, target, ec);
    }
    temp->clear();  // moved into place: nothing is left to remove
    return true;
}

/// Rewrites a file in place, which keeps its hard links and a bind mount over it.
/// The room is reserved first, so that a full disk fails before the file is
/// touched; a later failure puts the old content back as far as it can.
void rewriteInPlace(const std::string& path, const std::string& target, const Target& old,
                    const std::string& text) {
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) fail(kWrite, path, errno);
    if (text.size() > old.text.size() &&
        ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        fail(kWrite, path, errno);
    int error = writeAt(fd.get(), text.data(), text.size(), 0);
    if (!error && ::ftruncate(fd.get(), static_cast<off_t>(text.size())) != 0) error = errno;
    if (!error && ::fsync(fd.get()) != 0) error = errno;
    if (error) {
        if (writeAt(fd.get(), old.text.data(), old.text.size(), 0) == 0 &&
            ::ftruncate(fd.get(), static_cast<off_t>(old.text.size())) == 0)
            ::fsync(fd.get());
        fail(kWrite, path, error);
    }
    if (!fd.close()) fail(kWrite, path, errno);
}

} // namespace

bool updateConfigFile(const ConfigFile& file, std::vector<Directive>& directives) {
    if (directives.empty()) return false;
    const Target target = readTarget(file.path);
    std::string text;
    if (!editText(target.text, file, directives, text)) return false;
    if (!target.exists) {
        replaceFile(file.path, file.path, text, nullptr);
    } else {
        // Write where a symbolic link points, so the link stays a link.
        const std::string resolved = fs::canonical(file.path).string();
        if (target.status.st_nlink > 1 || !replaceFile(file.path, resolved, text, &target.status))
            rewriteInPlace(file.path, resolved, target, text);
    }
    return true;
}
