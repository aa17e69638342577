#pragma once
// What differs between the platforms in the usage text, one implementation
// per platform (usage_posix.cpp, usage_win32.cpp).

#include <string>

// Whether argument asks for help in this platform's own way ("/?" on
// Windows), besides the --help and -h of every platform.
bool isPlatformHelpSwitch(const std::string& argument);

// The end of the usage text: this platform's own environment variables,
// a blank line, and where the full manual is.
const char* platformUsage();
