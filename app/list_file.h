#pragma once
// The lines of the list file, read once through the stream the run opened
// at the start, up to the first empty line, as UTF-8.

#include <vector>

#include "text/apstring.h"

class TextStream;

// Reads the list's lines up to its first empty line, its end or a byte
// 0x1A, by the text-mode rules (a line ends at LF or CR LF; a lone CR
// stays), and reads nothing after them. A list that starts with a UTF-16
// byte-order mark, in either byte order, is decoded; a UTF-8 mark is passed
// over. Any other list is taken for UTF-8 when the lines read are, else
// for the system's code page (see listTextToUtf8). A list is small: its
// lines are held, so that the encoding is known before the first is used.
// Whether the reading failed, the stream tells.
std::vector<apstring> readListLines(TextStream& list);
