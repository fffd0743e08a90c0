/*
 * Reads the exit code and reason from the current sink, which must be an ApplicationDouble, else
 * the cast throws std::bad_cast.
 */
#include "app/testing/ApplicationDouble.hpp"

namespace quelm::test {

namespace {

const ApplicationDouble& inUse() { return dynamic_cast<const ApplicationDouble&>(ExitCodeSink::current()); }

} // namespace

int exitCode() { return inUse().exitCode(); }

const std::string& lastReason() { return inUse().lastReason(); }

} // namespace quelm::test
