#pragma once
// The text-mode rules, written once for everything that reads text: the
// stream (streams/textstream), the list (app/list_file) and the nickname
// scan (export/scan_run.h). A CR with an LF after it is one line end and a
// lone CR is text; a byte 0x1A ends the text; whitespace is the C locale's.

#include <cstddef>
#include <cstring>

// Space, tab, LF, VT, FF and CR; nothing else, whatever the locale.
inline bool isWhitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The byte that ends the text, Ctrl-Z: nothing after it is read.
inline constexpr char endOfTextByte = 0x1A;

// The first byte of a CR LF pair. A piece of text that ends in one may
// end in half a line end, whose LF comes with the next piece.
inline constexpr char carriageReturn = '\r';

// The line end text mode writes: CR LF, crLfLength bytes.
inline constexpr char crLf[] = "\r\n";
inline constexpr std::size_t crLfLength = sizeof crLf - 1;

// Whether at is a CR that, with the LF after it (before end), makes one
// line end.
inline bool isCrLf(const char* at, const char* end) { return at + 1 < end && at[0] == carriageReturn && at[1] == '\n'; }

// Where the text of a line ends, given the line feed that ends it: before
// the CR of a CR LF pair, else at the line feed. The byte before the line
// feed must be readable (the line's own, or one before the line): for a
// caller that knows it is, without a look at where the line starts.
inline const char* beforeLineEnd(const char* lineFeed) {
    return lineFeed[-1] == carriageReturn ? lineFeed - 1 : lineFeed;
}
// The same for a line that may be empty and start a piece of text.
inline const char* beforeLineEnd(const char* lineStart, const char* lineFeed) {
    return lineFeed > lineStart ? beforeLineEnd(lineFeed) : lineFeed;
}

// Where the text in the bytes from begin to end ends: at the first byte
// 0x1A, or at end.
inline const char* endOfTextIn(const char* begin, const char* end) {
    const void* stop = std::memchr(begin, endOfTextByte, static_cast<std::size_t>(end - begin));
    return stop != nullptr ? static_cast<const char*>(stop) : end;
}
