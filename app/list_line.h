#pragma once
// A line of the list file: a folder, one whitespace character, a name.

#include <cstdint>

#include "text/apstring.h"

// How a line without a separator ends the run, given the index the split
// failed at (the line's length) and the line. The program's own is
// fatalIndex, apstring's index check: "index out of range" and exit status
// 1. Tests hand one that throws, so that the fatal line is tried in-process.
using FatalLineEnd = void (*)(std::int32_t index, const apstring& line);

// Splits line at its first whitespace character: folder before it, name
// after it (further whitespace stays in the name). A line without any
// whitespace is fatal: it is handed to end, and should end return, folder
// and name are left as they were.
void splitListLine(const apstring& line, apstring& folder, apstring& name, FatalLineEnd end = fatalIndex);

// Whether the line holds a whitespace character to split it at.
bool hasSeparator(const apstring& line);
