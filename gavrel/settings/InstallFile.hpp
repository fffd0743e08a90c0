#pragma once

#include <sys/types.h>

#include <string>

/// Puts a copy of `source` at `destination` without ever exposing a partial
/// or wrongly owned file there: the copy is written to a new file beside the
/// destination, created with `mode` and owned by root, synced, and renamed over
/// the destination. A symbolic link at the destination is replaced, never
/// followed.
///
/// Throws quelm::ApplicationError (exit code 1) when the owner cannot be set,
/// and std::filesystem::filesystem_error for any other failure; the
/// destination is then left as it was.
void replaceFile(const std::string& source, const std::string& destination, mode_t mode);

/// Installs a private file (certificate and key) readable by root only.
void installFile(const std::string& source, const std::string& destination);
