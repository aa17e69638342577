// The escaping of names and problem lines for the console, against a plain
// model that decodes the text character by character: every control
// character (C0, DEL, C1 as UTF-8 or as a raw byte 0x80-0x9F outside a
// valid sequence) is escaped byte by byte, and nothing else changes. What
// comes out holds no control character, and a name without one comes out
// byte for byte as it went in, through appendEscaped, problemLine and a
// console's show and problem.

#include <string>

#include "fuzz_support.h"
#include "text/apstring.h"
#include "streams/messages.h"
#include "text/escaped.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[at], with its code
// point; 0 when none starts there.
std::size_t decoded(const std::string& text, std::size_t at, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

bool isControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// Whether text holds a control character; the escaped text into shown.
bool modelEscape(const std::string& text, std::string& shown) {
    bool control = false;
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        std::size_t length = decoded(text, at, c);
        if (length == 0) {  // a byte of no sequence stands for itself
            length = 1;
            c = static_cast<unsigned char>(text[at]);
        }
        if (!isControl(c)) {
            shown += text.substr(at, length);
        } else {
            control = true;
            for (std::size_t k = 0; k < length; ++k) {
                const auto byte = static_cast<unsigned char>(text[at + k]);
                static const char* const named[] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r"};
                static constexpr char hex[] = "0123456789abcdef";
                if (byte >= 0x07 && byte <= 0x0D) shown += named[byte - 0x07];
                else shown += std::string("\\x") + hex[byte >> 4] + hex[byte & 0xF];
            }
        }
        at += length;
    }
    return control;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string expected;
    const bool control = modelEscape(text, expected);

    FUZZ_CHECK(holdsControlCharacter(text) == control);
    std::string escaped = "before ";
    appendEscaped(escaped, text);
    FUZZ_CHECK(escaped == "before " + expected);
    escaped.erase(0, 7);

    // Nothing a terminal acts on is left, by the model's reading and byte
    // by byte (every byte below 0x20, DEL and every C1 form).
    std::string again;
    FUZZ_CHECK(!modelEscape(escaped, again) && again == escaped);
    for (std::size_t k = 0; k < escaped.size();) {
        const auto byte = static_cast<unsigned char>(escaped[k]);
        FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
        char32_t c = 0;
        const std::size_t length = decoded(escaped, k, c);
        FUZZ_CHECK(byte < 0x80 || byte > 0x9F || length > 0);  // no raw C1 byte
        FUZZ_CHECK(length < 2 || c > 0x9F);                    // no C1 character
        k += length == 0 ? 1 : length;
    }
    // An ordinary name comes out as it went in.
    if (!control) FUZZ_CHECK(escaped == text);

    FUZZ_CHECK(problemLine(text) == "brannoway: " + expected + "\n");
    Messages messages = Messages::capturing();
    apstring name;
    name.appendChars(text);
    messages.show(name);
    messages.problem(text);
    FUZZ_CHECK(messages.out() == expected);
    FUZZ_CHECK(messages.err() == "brannoway: " + expected + "\n");
    return 0;
}
