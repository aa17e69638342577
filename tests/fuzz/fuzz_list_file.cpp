// The list reader, fed in pieces of every size, against a plain model
// that takes the whole list at once: the same lines, each listed or not
// valid in its mark's encoding, in the same order, and the same encoding
// told for a list without a mark; a list without a mark told to be
// UTF-16 by its NUL bytes is read so.
//
// The input: a flags byte (bit 0: the encoding of an unmarked list is
// told from its lines; bit 1: the list is a regular file, read ahead at
// its offsets, else a pipe; bit 2: a read ahead fails), a count byte and
// that many (1 to 8) bytes choosing the sizes the reads deliver in turn,
// then the list itself.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/list_file.h"
#include "fuzz_support.h"
#include "system/system.h"
#include "streams/textstream.h"

namespace {

// A list in memory whose reads, at the stream's place or at an offset,
// deliver no more than the sizes chosen, in turn.
class PieceSystem : public System {
public:
    PieceSystem(std::string bytes, std::vector<std::size_t> sizes, bool regular, bool failingReadAhead)
        : bytes_(std::move(bytes)), sizes_(std::move(sizes)), regular_(regular), failingReadAhead_(failingReadAhead) {}

    std::ptrdiff_t readFile(FileHandle, char* buffer, std::size_t size, int&) override {
        const std::size_t count = deliver(at_, buffer, size);
        at_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }
    std::ptrdiff_t readFileAt(FileHandle, std::uint64_t offset, char* buffer, std::size_t size, int& error) override {
        if (!regular_ || failingReadAhead_) {
            error = regular_ ? EIO : ESPIPE;
            return -1;
        }
        return static_cast<std::ptrdiff_t>(deliver(std::min<std::uint64_t>(offset, bytes_.size()), buffer, size));
    }
    int statusOf(FileHandle, FileStatus& status) override {
        status = FileStatus{};
        status.regular = regular_;
        status.size = regular_ ? bytes_.size() : 0;
        return 0;
    }
    int closeFile(FileHandle) override { return 0; }

private:
    std::size_t deliver(std::size_t from, char* buffer, std::size_t size) {
        const std::size_t count = std::min({size, sizes_[next_++ % sizes_.size()], bytes_.size() - from});
        std::memcpy(buffer, bytes_.data() + from, count);
        return count;
    }

    std::string bytes_;
    std::vector<std::size_t> sizes_;
    std::size_t next_ = 0;
    std::size_t at_ = 0;
    bool regular_;
    bool failingReadAhead_;
};

// ---- The model: the whole list at once.

void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 as UTF-8; what is no character (a surrogate without its partner,
// an odd last byte) becomes the byte 0xFF.
std::string fromUtf16(const std::string& bytes, bool bigEndian) {
    std::vector<char16_t> units;
    for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) {
        const auto first = static_cast<unsigned char>(bytes[k]);
        const auto second = static_cast<unsigned char>(bytes[k + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    std::string text;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const char16_t u = units[k];
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            appendUtf8(0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[k + 1]} - 0xDC00), text);
            ++k;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            text += '\xFF';
        } else {
            appendUtf8(u, text);
        }
    }
    if (bytes.size() % 2 != 0) text += '\xFF';
    return text;
}

// Well-formed UTF-8, decoded character by character; ascii when all below 0x80.
bool isUtf8(const std::string& text, bool& ascii) {
    ascii = true;
    for (std::size_t k = 0; k < text.size();) {
        const auto lead = static_cast<unsigned char>(text[k]);
        if (lead < 0x80) {
            ++k;
            continue;
        }
        ascii = false;
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if ((lead & 0xE0) == 0xC0) length = 2, c = lead & 0x1F, least = 0x80;
        else if ((lead & 0xF0) == 0xE0) length = 3, c = lead & 0x0F, least = 0x800;
        else if ((lead & 0xF8) == 0xF0) length = 4, c = lead & 0x07, least = 0x10000;
        else return false;
        if (text.size() - k < length) return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[k + i]);
            if ((next & 0xC0) != 0x80) return false;
            c = c << 6 | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        k += length;
    }
    return true;
}

struct Read {
    std::vector<std::string> lines;
    std::vector<bool> listed;  // else not valid in the mark's encoding
    ListEncoding encoding = ListEncoding::ascii;
    const char* marked = nullptr;
};

// UTF-16 without a mark, by the bytes looked at: a NUL in the same byte of
// every pair, the other byte not always NUL, two pairs at least.
ByteOrderMark unmarkedUtf16Of(const std::string& sample) {
    const std::size_t size = sample.size() & ~std::size_t{1};
    if (size < 4) return ByteOrderMark::none;
    bool evenNul = true, oddNul = true, evenText = false, oddText = false;
    for (std::size_t k = 0; k < size; k += 2) {
        evenNul = evenNul && sample[k] == '\0';
        oddNul = oddNul && sample[k + 1] == '\0';
        evenText = evenText || sample[k] != '\0';
        oddText = oddText || sample[k + 1] != '\0';
    }
    if (oddNul && evenText) return ByteOrderMark::utf16LittleEndian;
    if (evenNul && oddText) return ByteOrderMark::utf16BigEndian;
    return ByteOrderMark::none;
}

// The list's first 64 bytes decide for a regular file; a pipe shows the
// reader only what its first read brought, some part of them: its choice
// must be what some such part tells (none, when too little was seen).
bool mayTellUnmarked(const std::string& bytes, bool regular, ByteOrderMark told) {
    const std::string first = bytes.substr(0, 64);
    if (regular) return told == unmarkedUtf16Of(first);
    if (told == ByteOrderMark::none) return true;
    for (std::size_t size = 4; size <= first.size(); size += 2)
        if (unmarkedUtf16Of(first.substr(0, size)) == told) return true;
    return false;
}

Read modelRead(const std::string& bytes, bool guesses, ByteOrderMark unmarkedUtf16) {
    Read read;
    std::string text;
    bool marked = true;
    std::size_t markLength = 0;
    if (byteOrderMarkOf(bytes.data(), std::min<std::size_t>(bytes.size(), 3), markLength) == ByteOrderMark::none &&
        unmarkedUtf16 != ByteOrderMark::none) {
        text = fromUtf16(bytes, unmarkedUtf16 == ByteOrderMark::utf16BigEndian);
        read.marked = "UTF-16";
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        text = bytes.substr(3);
        read.marked = "UTF-8";
    } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        text = fromUtf16(bytes.substr(2), bytes[0] == '\xFE');
        read.marked = "UTF-16";
    } else {
        text = bytes;
        marked = false;
    }
    text = text.substr(0, text.find('\x1A'));
    bool allAscii = true;
    bool allUtf8 = true;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lineFeed = text.find('\n', at);
        std::string line = text.substr(at, lineFeed == std::string::npos ? std::string::npos : lineFeed - at);
        if (lineFeed != std::string::npos && line.ends_with('\r')) line.pop_back();
        if (line.empty()) break;
        bool ascii = false;
        const bool valid = isUtf8(line, ascii);
        allAscii = allAscii && ascii;
        allUtf8 = allUtf8 && valid;
        read.lines.push_back(line);
        read.listed.push_back(!marked || valid);
        if (lineFeed == std::string::npos) break;
        at = lineFeed + 1;
    }
    if (guesses && !marked) read.encoding = allAscii ? ListEncoding::ascii : allUtf8 ? ListEncoding::utf8 : ListEncoding::codePage;
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool guesses = (data[0] & 1) != 0;
    const bool regular = (data[0] & 2) != 0;
    const bool failingReadAhead = (data[0] & 4) != 0;
    const std::size_t count = 1 + data[1] % 8;
    if (size < 2 + count) return 0;
    std::vector<std::size_t> sizes;
    for (std::size_t k = 0; k < count; ++k) sizes.push_back(data[2 + k] >= 0xF0 ? 4096 : 1 + data[2 + k] % 16);
    const std::string bytes(reinterpret_cast<const char*>(data + 2 + count), size - 2 - count);

    PieceSystem system(bytes, sizes, regular, failingReadAhead);
    TextStream list(LentFile{0}, system);
    ListReader reader(list, guesses);
    FUZZ_CHECK(failingReadAhead || mayTellUnmarked(bytes, regular, reader.unmarkedUtf16()));
    const Read expected = modelRead(bytes, guesses, reader.unmarkedUtf16());
    FUZZ_CHECK(reader.encoding() == expected.encoding);
    apstring line("stale");
    std::size_t number = 0;
    for (ListReader::Line got; (got = reader.next(line)) != ListReader::Line::end;) {
        FUZZ_CHECK(number < expected.lines.size());
        FUZZ_CHECK(reader.lineNumber() == number + 1);
        FUZZ_CHECK((got == ListReader::Line::listed) == expected.listed[number]);
        if (got == ListReader::Line::listed) FUZZ_CHECK(line.view() == expected.lines[number]);
        else FUZZ_CHECK(std::strcmp(reader.markedEncoding(), expected.marked) == 0);
        ++number;
    }
    FUZZ_CHECK(number == expected.lines.size());
    FUZZ_CHECK(reader.next(line) == ListReader::Line::end);
    FUZZ_CHECK(list.error() == 0);
    return 0;
}
