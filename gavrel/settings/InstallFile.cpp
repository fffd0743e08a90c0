#include "gavrel/settings/InstallFile.hpp"

#include "gavrel/settings/FileReplacement.hpp"

void installFile(const std::string& source, const std::string& destination) {
    replaceFile(source, destination, FileMode{0, 0, 0600}, Links::Replace);
}
