#pragma once

#include <memory>
#include <string>

#include "gavrel/settings/Protocol.hpp"

/// Where a service's own protocols and ciphers are kept:
/// /var/lib/quelm/ssl_<service>.conf.
std::string customSettingsPath(const std::string& service);

/// Writes both lists into the service's file through the line editor, so that
/// other lines of the file stay in place. Errors of the editor pass.
void saveCustomSettings(const std::string& service, const Protocol& settings);

/// The stored lists, or null when the file is missing, unreadable or lacks
/// either list. Never throws for a bad file; one that is there but cannot be
/// used is logged as a warning (see loadCustomSettingsFile).
std::unique_ptr<Protocol> loadCustomSettings(const std::string& service);

/// The lists stored in the settings file at `path`. Of the lines that carry
/// "protocols" and "ciphers" as the editor finds them (lineCarriesKey), the
/// first of each counts, since that is the line a save rewrites. Their words
/// after the key, separated by runs of blanks and colons (a CR ending the
/// line is one too), are taken unchecked. Null unless both lists hold a
/// name. The file is read line by line, so it may have any size; a line over
/// 1 MiB is passed over unless it is one that counts. A file that cannot be
/// used (on a way that someone other than root controls, not a regular file,
/// as a FIFO, a device or a directory; a line that counts over 1 MiB; a read
/// error) is logged as a warning, and null returned: settings that others
/// could have put there are never applied.
std::unique_ptr<Protocol> loadCustomSettingsFile(const std::string& path);

/// Deletes the service's file or link; a missing file is no error, and
/// anything else at the path (a directory) is refused with
/// quelm::files::FileError. A file on a way that someone other than root
/// controls is not removed: a warning says so.
void removeCustomSettings(const std::string& service);
