#pragma once

#include <string>
#include <vector>

#include <boost/regex.hpp>

namespace quelm::process::detail {

/// Reads a service's version from what its own program prints: runs program
/// with args (standard error dropped, only the standard streams passed on)
/// and takes the three numbers of the first match of pattern's groups 1 to 3
/// into version and, joined by dots, text; both are cleared first. Throws
/// ServiceError with errorText and the whole output when nothing matches,
/// and the errors of the run.
void readProgramVersion(const std::string& program, const std::vector<std::string>& args, const boost::regex& pattern,
                        const std::string& errorText, std::vector<int>& version, std::string& text);

} // namespace quelm::process::detail
