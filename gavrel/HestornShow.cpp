/*
 * Runs the server-preferences tool with --show and picks single values out of its line-oriented
 * output. getHestornShowOutput keeps the first successful run in a function-local static, so later
 * callers share that text. If the first run throws, the static stays uninitialised and the next
 * call runs the tool again.
 */
#include "gavrel/HestornShow.hpp"

#include <future>
#include <string_view>

#include <boost/filesystem/path.hpp>

#include "process/Run.hpp"

namespace bp = boost::process;

std::string runHestornShow() {
    const boost::filesystem::path tool = boost::filesystem::path("/usr/local/qlm") / "bin/hestorn";
    std::future<std::string> output;
    quelm::process::runAndCapture(tool.string(), {"--show"}, bp::std_out > output,
                                  quelm::process::detail::ThrowCmdLine());
    // get() blocks until the captured standard output is complete.
    return output.get();
}

const std::string& getHestornShowOutput() {
    static const std::string output = runHestornShow();
    return output;
}

std::string findShowValue(const std::string& output, const std::string& key) {
    // Only a line feed ends a line: any other character stays in the value,
    // where the name check meets it like any other.
    std::string_view rest(output);
    for (;;) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // The key must start the line and be followed by one blank or tab, which is dropped;
        // further leading blanks stay, so "ssl-protocols:  TLSv1" gives " TLSv1".
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            (line[key.size()] == ' ' || line[key.size()] == '\t')) {
            const std::string_view value = line.substr(key.size() + 1);
            const std::size_t last = value.find_last_not_of(" \t\r");
            // A value made only of blanks, tabs and carriage returns yields an empty string.
            return last == std::string_view::npos ? std::string() : std::string(value.substr(0, last + 1));
        }
        // A last line without a line feed has already been tested above before the search gives
        // up.
        if (end == std::string_view::npos) return {};
        rest.remove_prefix(end + 1);
    }
}
