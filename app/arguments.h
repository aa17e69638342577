#pragma once
// The program's command line and environment, one implementation per
// platform (arguments_posix.cpp, arguments_win32.cpp).

#include <string>
#include <vector>

// The arguments after the program's name; on Windows read from the
// system's command line by splitCommandLine (system/command_line.h).
std::vector<std::string> programArguments(int argc, char** argv);

// The value of an environment variable; false when it is not set.
bool environmentValue(const char* name, std::string& value);

// A folder value as the user meant it. On Linux a leading "~" or "~/"
// stands for the home folder (HOME, or the password file's when HOME is
// unset), also where no shell expands it: after "=", or in a variable set
// with quotes. On Windows quotes are never part of a path: the option's
// value holds none (programArguments takes every quote of the command line
// as quoting, cmd's "...\DATA\" included) and is taken as it is, and the
// environment's loses a pair of quotes around it (set NAME="..." keeps
// them in the value).
std::string folderOfOption(const std::string& value);
std::string folderOfEnvironment(const std::string& value);

// The folder of 32-bit programs on 64-bit Windows, where their installers
// put them: on Windows the ProgramFiles(x86) known folder (or, failing
// that, its environment variable), on Linux C:\Program Files (x86), which
// a 64-bit Wine prefix holds. Empty when there is none.
std::string programFilesX86();

// Whether argument asks for help in this platform's own way ("/?" on
// Windows), besides the --help and -h of every platform.
bool isPlatformHelpSwitch(const std::string& argument);

// The end of the usage text: this platform's own environment variables,
// a blank line, and where the full manual is.
const char* platformUsage();
