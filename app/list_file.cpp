#include "app/list_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "text/encoding.h"
#include "text/textstream.h"

namespace {

constexpr char endOfText = 0x1A;

// Cuts text into lines as it comes, in pieces of any size, and ends the
// list at its first empty line or at a byte 0x1A. Lines are built as
// apstring values from the start, so a line too long for one ends the
// process as it would anywhere else.
class LineCutter {
public:
    // False once the list has ended: nothing more is to be read.
    bool take(const char* begin, const char* end) {
        if (ended_) return false;
        const void* stop = std::memchr(begin, endOfText, static_cast<std::size_t>(end - begin));
        if (stop) end = static_cast<const char*>(stop);
        while (begin != end) {
            const void* hit = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
            if (!hit) {
                partial_.appendChars(begin, static_cast<std::int32_t>(end - begin));
                break;
            }
            const char* const lineFeed = static_cast<const char*>(hit);
            if (lineFeed == begin && partial_.length() > 0 && partial_.at(partial_.length() - 1) == '\r') {
                partial_ = partial_.substring(0, partial_.length() - 1);  // a CR LF pair split between pieces
            } else {
                const char* const textEnd = TextStream::textEnd(begin, lineFeed);
                partial_.appendChars(begin, static_cast<std::int32_t>(textEnd - begin));
            }
            if (partial_.length() == 0) {
                ended_ = true;
                return false;
            }
            keep();
            begin = lineFeed + 1;
        }
        if (stop) finish();
        return !ended_;
    }
    bool take(const std::string& text) { return take(text.data(), text.data() + text.size()); }

    // A last line without a line end counts like any other.
    void finish() {
        if (!ended_ && partial_.length() > 0) keep();
        ended_ = true;
    }

    std::vector<apstring> takeLines() { return std::move(lines_); }

private:
    void keep() {
        lines_.push_back(partial_);
        partial_ = "";
    }

    std::vector<apstring> lines_;
    apstring partial_;
    bool ended_ = false;
};

// Reads the stream's first bytes, up to the three a byte-order mark needs,
// whatever sizes the reads come in (a pipe may deliver a byte at a time).
std::string firstBytes(TextStream& list) {
    std::string head;
    const char* begin;
    const char* end;
    while (head.size() < 3 && list.nextRun(begin, end)) {
        const auto size = std::min<std::size_t>(3 - head.size(), static_cast<std::size_t>(end - begin));
        head.append(begin, size);
        list.giveBack(begin + size);
    }
    return head;
}

void cutUtf16(TextStream& list, const std::string& start, bool bigEndian, LineCutter& cutter) {
    Utf16Decoder decoder(bigEndian);
    std::string text;
    decoder.feed(start.data(), start.size(), text);
    bool going = cutter.take(text);
    const char* begin;
    const char* end;
    while (going && list.nextRun(begin, end)) {
        text.clear();
        decoder.feed(begin, static_cast<std::size_t>(end - begin), text);
        going = cutter.take(text);
    }
    text.clear();
    decoder.finish(text);
    cutter.take(text);
}

void cutBytes(TextStream& list, const std::string& start, LineCutter& cutter) {
    bool going = cutter.take(start);
    const char* begin;
    const char* end;
    while (going && list.nextRun(begin, end)) going = cutter.take(begin, end);
}

ListEncoding encodingOf(const std::vector<apstring>& lines) {
    Utf8Check check;
    for (const apstring& line : lines) {
        check.feed(line.view());
        check.feed("\n", 1);
    }
    if (check.ascii()) return ListEncoding::ascii;
    return check.valid() ? ListEncoding::utf8 : ListEncoding::codePage;
}

}  // namespace

std::vector<apstring> readListLines(TextStream& list) {
    // The text-mode end at 0x1A is the cutter's, after decoding.
    list.keepEndOfTextBytes();
    const std::string head = firstBytes(list);
    std::size_t markLength = 0;
    const ByteOrderMark mark = byteOrderMarkOf(head.data(), head.size(), markLength);
    const std::string start = head.substr(markLength);

    LineCutter cutter;
    const bool utf16 = mark == ByteOrderMark::utf16LittleEndian || mark == ByteOrderMark::utf16BigEndian;
    if (utf16) {
        cutUtf16(list, start, mark == ByteOrderMark::utf16BigEndian, cutter);
    } else {
        cutBytes(list, start, cutter);
    }
    cutter.finish();

    std::vector<apstring> lines = cutter.takeLines();
    if (!utf16) {
        const ListEncoding encoding = encodingOf(lines);
        for (apstring& line : lines) listTextToUtf8(line, encoding);
    }
    return lines;
}
