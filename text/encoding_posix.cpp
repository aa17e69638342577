#include "text/encoding.h"

#include "text/apstring.h"

// POSIX names are bytes: a list's names reach the file system as they
// stand, whatever their encoding, and so does console output.
bool guessesUnmarkedListEncoding() { return false; }

void listTextToUtf8(apstring&, ListEncoding) {}

void showText(std::FILE* stream, const char* text, std::size_t size) { std::fwrite(text, 1, size, stream); }
