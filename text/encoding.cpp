#include "text/encoding.h"

#include "text/apstring.h"
#include "text/textstream.h"

void Utf8Check::feed(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size && valid_; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (expected_ > 0) {
            if (c < low_ || c > high_) {
                valid_ = false;
                break;
            }
            --expected_;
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
            valid_ = false;
        }
    }
}

ListEncoding encodingOfList(const apstring& path) {
    // The stream stops at a byte 0x1A as text mode does; CR LF pairs stay
    // as they are, plain ASCII to the check.
    TextStream list(path);
    Utf8Check check;
    const char* begin;
    const char* end;
    while (!check.broken() && list.nextRun(begin, end)) check.feed(begin, static_cast<std::size_t>(end - begin));
    if (check.ascii()) return ListEncoding::ascii;
    return check.valid() ? ListEncoding::utf8 : ListEncoding::codePage;
}
