#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace quelm::files {

/// An unnamed file in memory, as a stdio stream that can be handed to a
/// program as its standard input or output.
using MemoryFile = std::unique_ptr<FILE, int (*)(FILE*)>;

/// A file in memory holding `bytes`, to be read from its start: no other
/// process can reach or change it, and nothing is left behind.
MemoryFile memoryFile(const std::string& bytes);

/// All that `file` holds, from its start.
std::string contentOf(FILE* file);

} // namespace quelm::files
