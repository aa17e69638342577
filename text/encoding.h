#pragma once
// The program holds all text as UTF-8: names typed or listed, paths, and
// messages. Each platform turns it into its own form at the edges, in
// System (on Windows, the wide file and console calls and the code pages);
// on POSIX the bytes pass unchanged.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

class apstring;

// Tells, a block at a time, whether bytes are plain ASCII and whether they
// are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut off at the end).
class Utf8Check {
public:
    void feed(const char* bytes, std::size_t size);
    void feed(std::string_view bytes) { feed(bytes.data(), bytes.size()); }
    bool ascii() const { return ascii_; }
    bool valid() const { return valid_ && expected_ == 0; }
    // Invalid already, whatever follows.
    bool broken() const { return !valid_; }

private:
    bool ascii_ = true;
    bool valid_ = true;
    int expected_ = 0;           // continuation bytes still to come
    unsigned char low_ = 0x80;   // the range the next continuation byte must lie in
    unsigned char high_ = 0xBF;
};

// Turns UTF-16 in either byte order into UTF-8, a block at a time: a
// character may stand across two blocks. A surrogate without its pair, and
// a last byte without its partner, become the byte 0xFF, which no UTF-8
// text holds, so that a check of the text finds where the UTF-16 was
// ill-formed; U+0000 stays a NUL byte.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
    // Appends the UTF-8 of the complete characters among bytes to utf8.
    void feed(const char* bytes, std::size_t size, std::string& utf8);
    // Appends what is left over at the end of the text.
    void finish(std::string& utf8);

private:
    bool bigEndian_;
    bool haveByte_ = false;     // the first byte of a unit, its second not come yet
    unsigned char byte_ = 0;
    char16_t highSurrogate_ = 0; // waiting for its low half
};

// How a list file is written: plain ASCII, UTF-8 with something beyond
// ASCII, or neither, which is taken for the system's own code page (the
// ANSI code page on Windows; System::listTextToUtf8 makes it UTF-8).
enum class ListEncoding { ascii, utf8, codePage };
