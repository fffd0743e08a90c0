#include "gavrel/HestornShow.hpp"

#include <future>

#include <boost/filesystem/path.hpp>
#include <boost/regex.hpp>

#include "process/Run.hpp"

namespace bp = boost::process;

std::string runHestornShow() {
    const boost::filesystem::path tool = boost::filesystem::path("/usr/local/qlm") / "bin/hestorn";
    std::future<std::string> output;
    quelm::process::runAndCapture(tool.string(), {"--show"}, bp::std_out > output,
                                  quelm::process::detail::ThrowCmdLine());
    return output.get();
}

const std::string& getHestornShowOutput() {
    static const std::string output = runHestornShow();
    return output;
}

std::string findShowValue(const std::string& output, const std::string& key) {
    // Neither the blank after the key nor the value may cross a line break:
    // an empty value must not take the next line of the output for its own.
    const boost::regex pattern("^" + key + "[ \\t]([^\\r\\n]*?)[ \\t\\r]*$");
    boost::smatch match;
    return boost::regex_search(output, match, pattern) ? match.str(1) : std::string();
}
