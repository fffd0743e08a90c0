#pragma once

#include <boost/program_options/errors.hpp>

#include <string>

namespace quelm::option {

/// Every error of the framework is a boost::program_options::error, so one
/// handler catches ours and the library's own parse errors alike. Each class
/// carries only its finished message.
#define QUELM_OPTION_ERROR(Name, Base)                                                                                 \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        explicit Name(const std::string& message) : Base(message) {}                                                   \
    }

QUELM_OPTION_ERROR(InvalidTypeError, boost::program_options::error);

/// Errors in how a program declares or uses its objects.
QUELM_OPTION_ERROR(ObjectError, boost::program_options::error);
QUELM_OPTION_ERROR(WrongUsageError, ObjectError);
QUELM_OPTION_ERROR(ObjectNameError, ObjectError);
QUELM_OPTION_ERROR(ObjectNotFoundError, ObjectError);

/// Errors in the selection of commands on the command line.
QUELM_OPTION_ERROR(CommandError, boost::program_options::error);
QUELM_OPTION_ERROR(CommandMultipleError, CommandError);
QUELM_OPTION_ERROR(CommandConflictError, CommandError);
QUELM_OPTION_ERROR(UnknownCommandError, CommandError);
QUELM_OPTION_ERROR(NoCommandError, CommandError);

QUELM_OPTION_ERROR(UnknownArgumentError, boost::program_options::error);
QUELM_OPTION_ERROR(OptionConflictError, boost::program_options::error);
QUELM_OPTION_ERROR(OptionRequirementError, boost::program_options::error);
QUELM_OPTION_ERROR(OptionDependenceError, boost::program_options::error);

#undef QUELM_OPTION_ERROR

} // namespace quelm::option
