/*
 * Holds one process-wide pointer to the sink in use: makeCurrent sets it and current reads it.
 */
#include "app/ExitCodeSink.hpp"

#include "error/ApplicationError.hpp"

namespace quelm {

namespace {

ExitCodeSink* inUse = nullptr;

} // namespace

ExitCodeSink::~ExitCodeSink() {
    // Clears it only when no other sink has taken over.
    if (inUse == this) inUse = nullptr;
}

ExitCodeSink& ExitCodeSink::current() {
    if (inUse == nullptr) throw ApplicationError("Application isn't initialized.", 1);
    return *inUse;
}

void ExitCodeSink::makeCurrent() noexcept { inUse = this; }

} // namespace quelm
