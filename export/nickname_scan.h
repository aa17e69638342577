#pragma once
// The scan of an INI file's text for nickname lines: every line that
// starts with exactly "nickname = " gives its value, the rest of the line,
// which goes to the output followed by a line end. The scan starts where
// the stream stands (after the kind probe) and reads it to its end, or to
// a byte 0x1A, which ends the text.

class TextStream;
class TextWriter;
struct ScanKernel;

// Looks across everything buffered for a line end followed by the prefix,
// passes over all other lines without copying them, and writes values out
// as they are found, so that no line's length costs memory. Uses the
// fastest byte search this processor runs.
void scanNicknames(TextStream& input, TextWriter& output);

// The same with the given byte search, for the tests and the benchmark.
void scanNicknames(TextStream& input, TextWriter& output, const ScanKernel& kernel);
