#pragma once

#include <string>

namespace quelm::files {

/// Installs a private file (certificate and key): a copy of `source` at
/// `destination`, owned by root and readable by root only (no named user or
/// group in its ACL), put in place whole by the replacement routine
/// (FileReplacement.hpp). A symbolic link at the destination is replaced,
/// never followed. Throws quelm::ApplicationError (exit code 1); the
/// destination is then left as it was.
void installFile(const std::string& source, const std::string& destination);

} // namespace quelm::files
