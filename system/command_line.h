#pragma once
// Windows hands a program its arguments as one command line, which the
// program splits itself. quotedArgument writes one argument so that the
// C runtime's split gives it back unchanged, whatever it holds;
// splitCommandLine is how this program splits its own.

#include <string>
#include <vector>

// The argument in double quotes, each quote escaped as \" and each run of
// backslashes doubled where it stands before a quote or the closing quote.
std::string quotedArgument(const std::string& argument);

// The arguments of a Windows command line (UTF-8), after the program's
// name; none of them can hold a double quote, since no argument of this
// program can: a Windows path cannot, and the options are fixed words.
//
// The program's name is read as Windows reads it: in quotes up to the next
// quote, or else up to the first space or tab; backslashes are part of it.
// After it, spaces and tabs outside quotes separate arguments, and a double
// quote always opens or closes quoting and is never part of an argument
// (so a"b c"d is "ab cd", and "" an empty argument). Backslashes are taken
// as they stand, except a run of them just before a quote: each pair gives
// one backslash, and an odd one left over stays a backslash too, where the
// C runtime would make the quote part of the argument. Thus cmd's
// "C:\Games\DATA\" --batch, which the C runtime reads as one argument
// C:\Games\DATA" --batch, gives C:\Games\DATA\ and --batch, as does
// "C:\Games\DATA\\" --batch.
std::vector<std::string> splitCommandLine(const std::string& commandLine);
