#include "system/system.h"

// POSIX names are bytes: a list's names reach the file system as they
// stand, whatever their encoding, and so does console output.
bool System::guessesUnmarkedListEncoding() { return false; }

void System::listTextToUtf8(apstring&, ListEncoding) {}

void System::showText(std::FILE* stream, const char* text, std::size_t size) { std::fwrite(text, 1, size, stream); }
