#include "text/encoding.h"

#include <cstring>
#include <memory>

#include "text/apstring.h"
#include "text/files.h"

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
    FileHandle file;
    if (openForReading(path, file) != 0) return ListEncoding::ascii;
    constexpr std::size_t blockSize = std::size_t{64} * 1024;
    const std::unique_ptr<char[]> block(new char[blockSize]);
    Utf8Check check;
    int error = 0;
    for (;;) {
        const std::ptrdiff_t got = readFile(file, block.get(), blockSize, error);
        if (got <= 0) break;
        const auto count = static_cast<std::size_t>(got);
        const void* stop = std::memchr(block.get(), 0x1A, count);
        check.feed(block.get(), stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - block.get()) : count);
        if (stop || check.broken()) break;
    }
    closeFile(file);
    if (check.ascii()) return ListEncoding::ascii;
    return check.valid() ? ListEncoding::utf8 : ListEncoding::codePage;
}

void showText(std::FILE* stream, const apstring& text) {
    showText(stream, text.text(), static_cast<std::size_t>(text.length()));
}
