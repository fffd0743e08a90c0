#pragma once

#include <memory>
#include <string>

#include "files/Descriptor.hpp"

namespace quelm::files {

/// Owns the path of a temporary file; releasing the holder removes the file.
/// An empty holder stands for no file at all.
using TempFilePtr = std::unique_ptr<std::string, void (*)(std::string*)>;

/// Creates a new, empty file named `base` + "." + six unique characters, so
/// it lies beside `base`; where that name would be too long for the kernel,
/// the last component of `base` is cut short first. Returns an empty holder
/// when no file could be created, with errno saying why. The file is also
/// removed when SIGINT, SIGTERM or SIGHUP ends the run while the holder owns
/// it (see SignalCleanup.hpp).
TempFilePtr makeTempFile(const std::string& base);

/// The same, and `fd` holds the file open for reading and writing (closed on
/// exec): the file is written only through it, never reopened by name. `fd`
/// is left alone when no file could be made.
TempFilePtr makeTempFile(const std::string& base, Descriptor& fd);

/// The same for a file that is later opened by name, and so must stay where
/// no one else can swap it: beside `base` when only root controls the way to
/// a new file there (named through the directory's real path, so no link on
/// the way can be turned), and in /tmp otherwise.
TempFilePtr makeRootTempFile(const std::string& base, Descriptor& fd);

/// The deleter of TempFilePtr: removes the file when the path names a regular
/// file, leaves anything else alone, and frees the path. Never throws.
void removeTempFile(std::string* path) noexcept;

/// A holder that owns no file.
TempFilePtr emptyFileHandle();

/// Lets go of a file that was renamed into place: the holder becomes empty
/// and nothing is removed, now or on a signal.
void keepTempFile(TempFilePtr& holder) noexcept;

} // namespace quelm::files
