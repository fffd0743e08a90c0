#include "files/TempFile.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>

#include <boost/filesystem/operations.hpp>

#include "files/RootWay.hpp"
#include "files/SignalCleanup.hpp"

namespace quelm::files {

namespace {

constexpr char kSuffix[] = ".XXXXXX";
constexpr std::size_t kSuffixSize = sizeof kSuffix - 1;

/// `base`, its last component cut short where a name made from it would be
/// longer than the kernel takes, and never inside a UTF-8 character.
std::string fitting(const std::string& base) {
    const std::size_t slash = base.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (base.size() - start + kSuffixSize <= NAME_MAX) return base;
    std::size_t end = start + NAME_MAX - kSuffixSize;
    while (end > start && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
    return base.substr(0, end);
}

} // namespace

TempFilePtr makeTempFile(const std::string& base, Descriptor& fd) {
    auto path = std::make_unique<std::string>(fitting(base) + kSuffix);
    int error = 0;
    {
        // No signal may come between making the file and registering it.
        const SignalBlock block;
        const int made = mkostemp(path->data(), O_CLOEXEC);
        if (made >= 0) {
            fd.reset(made);
            registerCleanup(*path, path.get());
        }
        error = made < 0 ? errno : 0;
    }
    if (error) {
        errno = error;
        return emptyFileHandle();
    }
    return TempFilePtr(path.release(), removeTempFile);
}

TempFilePtr makeTempFile(const std::string& base) {
    Descriptor fd(-1);
    return makeTempFile(base, fd);
}

TempFilePtr makeRootTempFile(const std::string& base, Descriptor& fd) {
    namespace fs = boost::filesystem;
    const fs::path name = fs::path(base).filename();
    const fs::path dir = fs::path(base).has_parent_path() ? fs::path(base).parent_path() : fs::path(".");
    const RootWay way = traceRootWay(dir, Rule::Directory, Links::Follow);
    if (!way.way && way.error == 0) return makeTempFile((way.file / name).string(), fd);
    return makeTempFile("/tmp/" + name.string(), fd);
}

void removeTempFile(std::string* path) noexcept {
    if (!path) return;
    // A holder is released on every path out of a call, error paths included,
    // so a file that cannot be removed is left behind rather than reported.
    boost::system::error_code ec;
    if (!path->empty() && boost::filesystem::is_regular_file(*path, ec)) boost::filesystem::remove(*path, ec);
    // Forgotten only once gone, so that a signal in between still removes it.
    unregisterCleanup(path);
    delete path;
}

TempFilePtr emptyFileHandle() { return TempFilePtr(nullptr, removeTempFile); }

void keepTempFile(TempFilePtr& holder) noexcept {
    if (!holder) return;
    unregisterCleanup(holder.get());
    delete holder.release();
}

} // namespace quelm::files
