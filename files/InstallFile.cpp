#include "files/InstallFile.hpp"

#include "files/FileReplacement.hpp"

namespace quelm::files {

void installFile(const std::string& source, const std::string& destination) {
    replaceFile(source, destination, FileMode{0, 0, 0600, Acl::ModeOnly}, Links::Replace);
}

} // namespace quelm::files
