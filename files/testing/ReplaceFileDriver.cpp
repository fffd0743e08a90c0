/// Replaces one file with a copy of another, for tests that need the
/// replacement routine at the server's real paths and on mounts:
///   quelm_files_replace_driver SOURCE DESTINATION follow|replace OWNER GROUP MODE kept|mode-only
/// MODE is octal; the last word says what the file's ACL keeps (Acl::Kept or
/// Acl::ModeOnly). An error goes to stderr with a non-zero exit status.

#include <cstdlib>
#include <iostream>
#include <string>

#include "error/ApplicationError.hpp"
#include "files/FileReplacement.hpp"

using quelm::files::Acl;
using quelm::files::FileMode;
using quelm::files::Links;

int main(int argc, char** argv) {
    if (argc != 8) {
        std::cerr << "usage: " << argv[0] << " SOURCE DESTINATION follow|replace OWNER GROUP MODE kept|mode-only\n";
        return 64;
    }
    const Links links = std::string(argv[3]) == "follow" ? Links::Follow : Links::Replace;
    const FileMode mode{static_cast<uid_t>(std::stoul(argv[4])), static_cast<gid_t>(std::stoul(argv[5])),
                        static_cast<mode_t>(std::stoul(argv[6], nullptr, 8)),
                        std::string(argv[7]) == "kept" ? Acl::Kept : Acl::ModeOnly};
    try {
        quelm::files::replaceFile(argv[1], argv[2], mode, links);
        return 0;
    } catch (const quelm::ApplicationError& e) {
        std::cerr << e.what() << '\n';
        return e.exitCode();
    }
}
