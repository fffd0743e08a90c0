/*
 * Runs a service's program, captures its standard output in a future, and parses the first match's
 * groups 1 to 3 as the version numbers.
 */
#include "process/detail/ProgramVersion.hpp"

#include <future>

#include "process/Run.hpp"
#include "process/ServiceError.hpp"

namespace bp = boost::process;

namespace quelm::process::detail {

void readProgramVersion(const std::string& program, const std::vector<std::string>& args, const boost::regex& pattern,
                        const std::string& errorText, std::vector<int>& version, std::string& text) {
    version.clear();
    text.clear();
    std::future<std::string> future;
    runAndCapture(program, args, bp::std_out > future, bp::std_err > bp::null, NotTrusted());
    // get waits for and returns the captured standard output of the run.
    const std::string output = future.get();

    boost::smatch match;
    if (!boost::regex_search(output, match, pattern)) throw ServiceError(errorText + output);
    // For output "nginx/1.24.0" and a pattern whose three groups capture the numbers, version
    // becomes {1,24,0} and text becomes "1.24.0".
    for (int group = 1; group <= 3; ++group) {
        if (!text.empty()) text += ".";
        text += match.str(group);
        // std::stoi throws when a group is empty or not numeric.
        version.push_back(std::stoi(match.str(group)));
    }
}

} // namespace quelm::process::detail
