#pragma once
// Windows hands a program its arguments as one command line, which the
// program's C runtime splits again. quotedArgument writes one argument so
// that the split gives it back unchanged, whatever it holds.

#include <string>

// The argument in double quotes, each quote escaped as \" and each run of
// backslashes doubled where it stands before a quote or the closing quote.
std::string quotedArgument(const std::string& argument);
