#pragma once

#include <string>

#include "files/TempFile.hpp"

/// Appends `part` to `out`, with a line feed between them when `out` does not
/// end with one, so that no PEM line runs into the next part.
void appendPart(std::string& out, const std::string& part);

/// `content` in one private file named after the certificate `cert`, made
/// where only root can swap it; throws CertificateError, with the file
/// removed, when it cannot be made.
quelm::files::TempFilePtr makeCombinedFile(const std::string& cert, const std::string& content);
