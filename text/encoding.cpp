/*
 * Checks bytes as UTF-8 and turns UTF-16 bytes into UTF-8, both piece by piece. Each class keeps
 * its place in a character between calls of feed, so input may be cut anywhere. The decoder writes
 * a byte that is never valid UTF-8 for each unpaired surrogate, and its finish must follow the
 * last feed to account for what is still pending.
 */
#include "text/encoding.h"

#include "text/apstring.h"

void Utf8Check::feed(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size && valid_; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (expected_ > 0) {
            if (c < low_ || c > high_) {
                valid_ = false;
                break;
            }
            --expected_;
            // The narrowed range holds for the second byte alone: E0 80 fails against A0, but in
            // E0 A0 80 the last byte must pass.
            low_ = 0x80;
            high_ = 0xBF;
            continue;
        }
        if (c < 0x80) continue;
        ascii_ = false;
        // The lead byte fixes the length and the range of the byte after it.
        if (c >= 0xC2 && c <= 0xDF) {
            expected_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            expected_ = 2;
            if (c == 0xE0) low_ = 0xA0;   // overlong
            if (c == 0xED) high_ = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            expected_ = 3;
            if (c == 0xF0) low_ = 0x90;   // overlong
            if (c == 0xF4) high_ = 0x8F;  // above U+10FFFF
        } else {
            // A stray continuation byte (80 to BF), the overlong leads C0 and C1, and F5 to FF end
            // up here.
            valid_ = false;
        }
    }
}

namespace {

// Stands for a unit that is no character; no UTF-8 text holds this byte.
constexpr char illFormed = static_cast<char>(0xFF);

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Surrogates are not checked for here; feed keeps them out.
void appendUtf8(char32_t codePoint, std::string& utf8) {
    if (codePoint < 0x80) {
        utf8 += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        utf8 += static_cast<char>(0xC0 | (codePoint >> 6));
        utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (codePoint >> 12));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (codePoint >> 18));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

void Utf16Decoder::feed(const char* bytes, std::size_t size, std::string& utf8) {
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!haveByte_) {
            byte_ = byte;
            haveByte_ = true;
            continue;
        }
        haveByte_ = false;
        const auto unit = static_cast<char16_t>(bigEndian_ ? (byte_ << 8) | byte : (byte << 8) | byte_);
        if (highSurrogate_ != 0) {
            if (isLowSurrogate(unit)) {
                // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, written as F0 9F 98 80.
                appendUtf8(0x10000 + ((char32_t{highSurrogate_} - 0xD800) << 10) + (char32_t{unit} - 0xDC00), utf8);
                highSurrogate_ = 0;
                continue;
            }
            // Just the waiting high surrogate is given up; the current unit is still handled
            // below, so D800 0041 gives FF and then A.
            utf8 += illFormed;
            highSurrogate_ = 0;
        }
        if (isHighSurrogate(unit)) {
            highSurrogate_ = unit;
        } else if (isLowSurrogate(unit)) {
            utf8 += illFormed;
        } else {
            appendUtf8(unit, utf8);
        }
    }
}

void Utf16Decoder::finish(std::string& utf8) {
    // Both can be pending at once, giving two marks. Clearing them lets the next feed start on a
    // fresh unit.
    if (highSurrogate_ != 0) utf8 += illFormed;
    if (haveByte_) utf8 += illFormed;
    highSurrogate_ = 0;
    haveByte_ = false;
}
