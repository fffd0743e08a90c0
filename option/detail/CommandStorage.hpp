#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quelm::option {

class Command;

namespace detail {

/// A command's help texts and the functions the parser calls for it.
struct CommandStorage {
    using Arguments = std::vector<std::string>;
    using Selector = std::function<bool(const Command&, const Arguments& pass, const Arguments& external)>;
    using Validator = std::function<bool(const Command&, const Arguments& external)>;
    using Executor = std::function<bool(const Command&, const Arguments& external)>;
    using Resetter = std::function<void(const Command&)>;

    std::string helpText;
    std::string fullHelpText;
    bool acceptsExternalArguments = false;
    Selector selector; ///< false keeps the command out of the pass
    Validator validator;
    Executor executor; ///< false ends the pass
    Resetter resetter; ///< replaces Command::onReset at the end of a pass
};

} // namespace detail
} // namespace quelm::option
