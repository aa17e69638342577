#include "app/list_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "system/files.h"
#include "system/system.h"
#include "text/text_mode.h"

namespace {

void appendText(apstring& line, const char* begin, const char* end) {
    line.appendChars(begin, static_cast<std::int32_t>(end - begin));
}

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

bool isValidUtf8(const apstring& line) {
    Utf8Check check;
    check.feed(line.view());
    return check.valid();
}

// Tells the encoding of a list without a mark from its lines, each checked
// on its own: a character cut off at a line's end makes the list no UTF-8,
// whatever the next line starts with.
class EncodingGuess {
public:
    void see(const apstring& line) {
        Utf8Check check;
        check.feed(line.view());
        ascii_ = ascii_ && check.ascii();
        valid_ = valid_ && check.valid();
    }
    ListEncoding encoding() const {
        if (ascii_) return ListEncoding::ascii;
        return valid_ ? ListEncoding::utf8 : ListEncoding::codePage;
    }

private:
    bool ascii_ = true;
    bool valid_ = true;
};

}  // namespace

// The stream's text-mode rules, applied to pieces that are not all its
// runs (the bytes read for the mark, decoded UTF-16, the bytes read ahead):
// the text stops at a 0x1A, and a line's text ends before the CR of a CR LF
// pair. The line feed is taken into the line with the text before it, so
// that a pair split between two pieces stands together for that rule.
LineCutter::Cut LineCutter::take(const char*& begin, const char* end, apstring& line) {
    if (ended_) return Cut::end;
    // The 0x1A is looked for only up to the line's end, so that each byte
    // of a piece is looked at once, however many lines it holds.
    const void* hit = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
    const char* const lineEnd = hit ? static_cast<const char*>(hit) : end;
    const char* const stop = endOfTextIn(begin, lineEnd);
    if (stop != lineEnd || !hit) {
        appendText(line, begin, stop);
        begin = end;
        return stop != end ? finish(line) : Cut::more;
    }
    const char* const lineFeed = lineEnd;
    appendText(line, begin, lineFeed + 1);
    begin = lineFeed + 1;
    const char* const text = line.text();
    line = line.substring(0, static_cast<std::int32_t>(beforeLineEnd(text, text + line.length() - 1) - text));
    if (line.length() > 0) return Cut::line;
    ended_ = true;
    return Cut::end;
}

LineCutter::Cut LineCutter::finish(apstring& line) {
    if (ended_) return Cut::end;
    ended_ = true;
    return line.length() > 0 ? Cut::line : Cut::end;
}

ListReader::ListReader(TextStream& list) : ListReader(list, list.system().guessesUnmarkedListEncoding()) {}

ListReader::ListReader(TextStream& list, bool guessesUnmarked) : list_(list), decoder_(false) {
    // The text-mode end at 0x1A is the cutter's, after decoding.
    list_.keepEndOfTextBytes();
    start_ = firstBytes(list_);
    statusError_ = list_.status(status_);
    std::size_t markLength = 0;
    mark_ = byteOrderMarkOf(start_.data(), start_.size(), markLength);
    startAt_ = markLength;
    if (mark_ == ByteOrderMark::none) lookForUtf16WithoutMark();
    const ByteOrderMark utf16 = mark_ != ByteOrderMark::none ? mark_ : unmarkedUtf16_;
    if (utf16 == ByteOrderMark::utf16LittleEndian || utf16 == ByteOrderMark::utf16BigEndian) {
        decodesUtf16_ = true;
        decoder_ = Utf16Decoder(utf16 == ByteOrderMark::utf16BigEndian);
        decoder_.feed(start_.data() + startAt_, start_.size() - startAt_, decoded_);
        startAt_ = start_.size();
        source_ = Source::decoded;
    } else if (mark_ == ByteOrderMark::none && guessesUnmarked) {
        if (!decidedByReadingAhead()) holdLines();
        encodingTold_ = true;
    }
}

// Looked at: the bytes read for the mark and what the stream holds after
// them (for a regular file, what follows them too), up to 64; at least two characters' worth, a NUL in the same byte
// of every pair, and the other byte not always NUL (a NUL character of
// the text is two).
void ListReader::lookForUtf16WithoutMark() {
    constexpr std::size_t enough = 64;
    std::string head = start_;
    const char* begin;
    const char* end;
    list_.pending(begin, end);
    const std::size_t held = static_cast<std::size_t>(end - begin);
    head.append(begin, std::min(enough - head.size(), held));
    // A regular file is looked at the same way however its reads come.
    FileStatus status;
    if (head.size() < enough && !list_.atEnd() && list_.status(status) == 0 && status.regular &&
        start_.size() + held < status.size) {
        char ahead[enough];
        int error = 0;
        for (std::size_t skip = 0; head.size() < enough && head.size() < status.size;) {
            const std::ptrdiff_t got = list_.readAhead(skip, ahead, enough - head.size(), error);
            if (got <= 0) break;
            head.append(ahead, static_cast<std::size_t>(got));
            skip += static_cast<std::size_t>(got);
        }
    }
    const std::size_t size = head.size() & ~std::size_t{1};
    if (size < 4) return;
    bool evenNul = true;
    bool oddNul = true;
    bool evenText = false;
    bool oddText = false;
    for (std::size_t i = 0; i < size; i += 2) {
        evenNul = evenNul && head[i] == '\0';
        oddNul = oddNul && head[i + 1] == '\0';
        evenText = evenText || head[i] != '\0';
        oddText = oddText || head[i + 1] != '\0';
    }
    if (oddNul && evenText) unmarkedUtf16_ = ByteOrderMark::utf16LittleEndian;
    if (evenNul && oddText) unmarkedUtf16_ = ByteOrderMark::utf16BigEndian;
}

const char* ListReader::markedEncoding() const { return mark_ == ByteOrderMark::utf8 ? "UTF-8" : "UTF-16"; }

ListReader::Line ListReader::next(apstring& line) {
    line = "";
    if (holding_) {
        if (nextHeld_ == held_.size()) return Line::end;
        line = held_[nextHeld_++];
    } else if (cut(line) == LineCutter::Cut::end) {
        return Line::end;
    }
    ++number_;
    if (mark_ != ByteOrderMark::none || decodesUtf16_) return isValidUtf8(line) ? Line::listed : Line::notInEncoding;
    if (encodingTold_ && encoding_ != ListEncoding::codePage && !isValidUtf8(line)) return Line::notInToldEncoding;
    list_.system().listTextToUtf8(line, encoding_);
    return Line::listed;
}

LineCutter::Cut ListReader::cut(apstring& line) {
    const char* begin;
    const char* end;
    while (!cutter_.ended() && nextPiece(begin, end)) {
        const LineCutter::Cut cut = cutter_.take(begin, end, line);
        giveBack(begin);
        if (cut != LineCutter::Cut::more) return cut;
    }
    return finishUnlessShortened(line);
}

// At the end of the text, one look at what the file is now: shorter than
// it was, or than the bytes read from it, it was saved again while it was
// read, and a last line without its line end is a piece the new end cut.
// A list that ended where it should costs that look once a run; a pipe none.
LineCutter::Cut ListReader::finishUnlessShortened(apstring& line) {
    FileStatus now;
    if (!cutter_.ended() && list_.atEnd() && statusError_ == 0 && status_.regular && list_.status(now) == 0 &&
        now.size < std::max(status_.size, list_.bytesRead())) {
        shortened_ = true;
        cutLineDropped_ = line.length() > 0;
        line = "";
    }
    return cutter_.finish(line);
}

// The next piece of text, read in only when the last is used up.
bool ListReader::nextPiece(const char*& begin, const char*& end) {
    if (startAt_ < start_.size()) {
        source_ = Source::start;
        begin = start_.data() + startAt_;
        end = start_.data() + start_.size();
        return true;
    }
    if (!decodesUtf16_) {
        source_ = Source::stream;
        return list_.nextRun(begin, end);
    }
    source_ = Source::decoded;
    if (decodedAt_ == decoded_.size()) {
        decoded_.clear();
        decodedAt_ = 0;
        const char* run;
        const char* runEnd;
        while (decoded_.empty() && !decoderDone_) {
            if (list_.nextRun(run, runEnd)) {
                decoder_.feed(run, static_cast<std::size_t>(runEnd - run), decoded_);
            } else {
                decoder_.finish(decoded_);
                decoderDone_ = true;
            }
        }
        if (decoded_.empty()) return false;
    }
    begin = decoded_.data() + decodedAt_;
    end = decoded_.data() + decoded_.size();
    return true;
}

// What the cutter left of the last piece waits for the next line.
void ListReader::giveBack(const char* from) {
    switch (source_) {
    case Source::start: startAt_ = static_cast<std::size_t>(from - start_.data()); break;
    case Source::stream: list_.giveBack(from); break;
    case Source::decoded: decodedAt_ = static_cast<std::size_t>(from - decoded_.data()); break;
    }
}

// A regular file is read ahead to its first empty line, from the bytes the
// stream holds already and then at their offsets, so that its lines stay
// for the pass to read. Most lists fit in the stream's first block, and a
// list that ends where the file ends costs no read at all.
bool ListReader::decidedByReadingAhead() {
    const FileStatus& status = status_;
    if (statusError_ != 0 || !status.regular) return false;
    LineCutter cutter;
    EncodingGuess guess;
    apstring line;
    auto see = [&](const char* begin, const char* end) {
        while (begin != end) {
            const LineCutter::Cut cut = cutter.take(begin, end, line);
            if (cut == LineCutter::Cut::more) return true;
            if (cut == LineCutter::Cut::end) return false;
            guess.see(line);
            line = "";
        }
        return !cutter.ended();
    };
    const char* begin;
    const char* end;
    list_.pending(begin, end);
    bool going = see(start_.data() + startAt_, start_.data() + start_.size()) && see(begin, end);
    const std::uint64_t heldBytes = static_cast<std::uint64_t>(start_.size()) + static_cast<std::uint64_t>(end - begin);
    if (going && !list_.atEnd()) {
        const auto block = std::make_unique<char[]>(TextStream::defaultBlockSize);
        // Up to the size the file had: lines written after it are the pass's.
        for (std::uint64_t skip = 0; going && heldBytes + skip < status.size;) {
            int error = 0;
            const std::ptrdiff_t got = list_.readAhead(skip, block.get(), TextStream::defaultBlockSize, error);
            if (got < 0) return false;
            if (got == 0) break;
            going = see(block.get(), block.get() + got);
            skip += static_cast<std::uint64_t>(got);
        }
    }
    if (cutter.finish(line) == LineCutter::Cut::line) guess.see(line);
    encoding_ = guess.encoding();
    return true;
}

// Any other list is read to its first empty line before the first line
// is handed out.
void ListReader::holdLines() {
    EncodingGuess guess;
    apstring line;
    while (cut(line) == LineCutter::Cut::line) {
        guess.see(line);
        held_.push_back(line);
        line = "";
    }
    encoding_ = guess.encoding();
    holding_ = true;
}
