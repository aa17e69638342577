#pragma once
// How a name or a line read from outside is shown on the console: every
// control character as an escape, so that a name cannot move the cursor or
// command the terminal, and every other byte as it stands.

#include <string>
#include <string_view>

// Whether text holds a control character: a C0 byte (below 0x20), DEL
// (0x7f), a C1 character encoded in UTF-8 (U+0080 to U+009F, bytes C2 80 to
// C2 9F), or a byte 0x80 to 0x9F that is no part of a valid UTF-8 sequence
// (terminals act on U+009B and on a raw 0x9B as CSI). Valid UTF-8 of any
// other character, and other bytes beyond ASCII, are no control characters.
bool holdsControlCharacter(std::string_view text);

// Appends text with each byte of a control character shown as an escape:
// \a \b \t \n \v \f \r for those, \xHH for the others (C2 9B shows as
// \xc2\x9b, a raw 9B as \x9b). Everything else stays byte for byte.
void appendEscaped(std::string& out, std::string_view text);
