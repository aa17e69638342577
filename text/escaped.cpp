#include "text/escaped.h"

#include <cstddef>

namespace {

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xbf) {
    return byte >= low && byte <= high;
}

// The length of the valid UTF-8 sequence that starts at text[at], or 0 when
// none does (no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byteAt(0);
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xbf;
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4;
    else return 0;
    if (lead == 0xe0) low = 0xa0;
    else if (lead == 0xed) high = 0x9f;
    else if (lead == 0xf0) low = 0x90;
    else if (lead == 0xf4) high = 0x8f;
    if (text.size() - at < length || !isContinuation(byteAt(1), low, high)) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!isContinuation(byteAt(k))) return 0;
    return length;
}

// Whether the character at text[at] is a control character; length is set
// to its bytes (1, or those of its UTF-8 sequence), so that no continuation
// byte is taken for a character of its own.
bool controlCharacterAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = static_cast<unsigned char>(text[at]);
    length = sequenceLength(text, at);
    if (length == 0) {  // a byte of no valid sequence
        length = 1;
        return byte <= 0x9f;
    }
    if (length == 1) return byte < 0x20 || byte == 0x7f;
    return byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
}

void appendEscape(std::string& out, char c) {
    switch (c) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
    }
    static constexpr char hex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xf];
}

}  // namespace

bool holdsControlCharacter(std::string_view text) {
    for (std::size_t at = 0, length = 0; at < text.size(); at += length)
        if (controlCharacterAt(text, at, length)) return true;
    return false;
}

void appendEscaped(std::string& out, std::string_view text) {
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        if (controlCharacterAt(text, at, length)) {
            for (std::size_t k = 0; k < length; ++k) appendEscape(out, text[at + k]);
        } else {
            out.append(text.substr(at, length));
        }
    }
}
