#pragma once

#include "option/ApplicationInfo.hpp"
#include "option/Parser.hpp"
#include "option/TypedOption.hpp"

#include <boost/program_options/options_description.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quelm::option {

/// The parser's own options and the settings that shape a run.
struct Parser::Context_ {
    explicit Context_(GlobalOptionMap& options);

    /// The continue callback, then mayContinue; both are always asked.
    bool mayProceed(Parser& parser) const;
    /// The help of the listed commands, or the general help for none.
    void printHelp(Parser& parser, const std::vector<Command*>& commands);

    TypedOption<bool> help_;
    TypedOption<bool> showAllOptions_;
    bool plainCommand_ = false;
    Command* defaultCommand_ = nullptr;
    unsigned lineLength_ = boost::program_options::options_description::m_default_line_length;
    std::string externalSeparator_ = "--";
    std::string commandLineSeparator_;
    std::shared_ptr<ApplicationInfo> applicationInfo_;
    std::string programName_;
    std::function<bool()> continueCallback_;
};

} // namespace quelm::option
