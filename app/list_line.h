#pragma once
// A line of the list file: a folder, one whitespace character, a name.

class apstring;

// Splits line at its first whitespace character: folder before it, name
// after it (further whitespace stays in the name). A line without any
// whitespace is fatal: the index check of apstring ends the process with
// "index out of range" and exit status 1.
void splitListLine(const apstring& line, apstring& folder, apstring& name);

// Whether the line holds a whitespace character to split it at.
bool hasSeparator(const apstring& line);
