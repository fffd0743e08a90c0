#pragma once

#include <string>

/// Runs the panel's server-preferences tool with "--show" and returns what it
/// printed. Throws when it cannot be started or ends with a non-zero status.
std::string runHestornShow();

/// The output of runHestornShow, fetched once per process.
const std::string& getHestornShowOutput();

/// The value of the first line of `output` that begins with `key` and a blank
/// or tab: the rest of that line without trailing blanks, tabs and carriage
/// returns; empty when no line carries the key. Lines end at line feeds only,
/// so the value never reaches into the next line.
std::string findShowValue(const std::string& output, const std::string& key);
