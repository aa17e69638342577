#pragma once
// The nickname rule read the plain way, a line at a time through readLine:
// the reference that the program's block scan must match byte for byte.

class TextStream;
class TextWriter;

void scanNicknamesByLine(TextStream& input, TextWriter& output);
