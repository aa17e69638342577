/*
 * Moves text between files and memory a block at a time. For reading, refill fills the block, and
 * the range from next_ to end_ is what is still to be delivered, as single characters or as runs
 * that readLine searches for line feeds. For writing, put gathers bytes until the block is full
 * and flushBlock hands them to the system. Errors from the system are kept in error_ for the
 * caller to ask for.
 */
#include "streams/textstream.h"

#include <algorithm>
#include <cstring>
#include <utility>

// With a block of one byte a held CR would fill it, the read would be asked for nothing, and a
// count of 0 would pass for the end of the file.
TextStream::TextStream(const SystemPath& path, System& system, std::size_t blockSize)
    : system_(&system), file_(noFile), blockSize_(std::max<std::size_t>(blockSize, 2)),
      block_(new char[blockSize_]) {
    reopen(path);
}

TextStream::TextStream(LentFile lent, System& system)
    : system_(&system), file_(lent.handle), blockSize_(defaultBlockSize), block_(new char[blockSize_]) {
    reset();
}

TextStream::~TextStream() { close(); }

// stopsAtEndOfText_ is left alone, so a choice made by keepEndOfTextBytes lasts through a reopen.
void TextStream::reset() {
    next_ = end_ = block_.get();
    heldCR_ = sourceDone_ = atEnd_ = failed_ = false;
    error_ = 0;
    readIn_ = 0;
}

void TextStream::reopen(const SystemPath& path) {
    close();
    reset();
    Opened opened = system_->openForReading(path);
    owned_ = std::move(opened.file);
    error_ = opened.error;
    file_ = owned_.get();
    failed_ = error_ != 0;
}

int TextStream::identity(FileId& id) const { return system_->identityOf(file_, id); }

int TextStream::status(FileStatus& status) const { return system_->statusOf(file_, status); }

// The bytes read in end where the file's next bytes start, but for a CR
// held back for the next block, which follows them too.
std::ptrdiff_t TextStream::readAhead(std::uint64_t skip, char* buffer, std::size_t size, int& error) {
    // After 100 bytes whose last is a held CR, skip 0 gives offset 99 and skip 5 gives 104.
    const std::uint64_t offset = readIn_ - (heldCR_ ? 1 : 0) + skip;
    return system_->readFileAt(file_, offset, buffer, size, error);
}

// A lent file stays open, and is still read; an owned one is closed.
void TextStream::close() {
    if (owned_.isOpen()) {
        owned_.close();
        file_ = noFile;
    }
    next_ = end_ = block_.get();
}

bool TextStream::getAtCrOrEnd(char& c) {
    if (next_ == end_ && !refill()) return false;
    // Only the CR is passed over, so a putBack after this steps to the LF and the same character
    // comes again.
    if (isCrLf(next_, end_)) ++next_;  // CR LF reads as LF
    c = *next_++;
    return true;
}

bool TextStream::nextRun(const char*& begin, const char*& end) {
    if (next_ == end_ && !refill()) return false;
    begin = next_;
    end = end_;
    next_ = end_;
    return true;
}

// Blocks are handed out as read, with two changes: a byte 0x1A ends the
// input there, and a CR that ends a read is held back for the next block,
// so that a CR LF pair always stands within one block. The pairs are
// turned into LF as they are delivered, by get and readLine.
bool TextStream::refill() {
    char* const start = block_.get();
    next_ = end_ = start;
    // Goes round again when a read leaves nothing to deliver, as when it brings a single CR. With
    // a block of 4 and the bytes abc CR LF d, the first call delivers abc and holds the CR; the
    // second puts it at the start, reads LF and d behind it and delivers all three.
    while (!failed_) {
        if (sourceDone_ || file_ == noFile) {
            atEnd_ = failed_ = true;
            break;
        }
        std::size_t count = 0;
        if (heldCR_) {
            start[count++] = carriageReturn;
            heldCR_ = false;
        }
        const std::ptrdiff_t got = system_->readFile(file_, start + count, blockSize_ - count, error_);
        if (got < 0) {
            failed_ = true;
            break;
        }
        if (got == 0) sourceDone_ = true;
        readIn_ += static_cast<std::uint64_t>(got);
        count += static_cast<std::size_t>(got);

        if (const char* stop = stopsAtEndOfText_ ? endOfTextIn(start, start + count) : start + count;
            stop != start + count) {
            count = static_cast<std::size_t>(stop - start);
            sourceDone_ = true;
        }
        // Once the source is done no LF can follow, so a last CR is delivered instead of held; the
        // end itself is reported by the next call.
        if (count > 0 && start[count - 1] == carriageReturn && !sourceDone_) {
            heldCR_ = true;
            --count;
        }
        if (count > 0) {
            end_ = start + count;
            return true;
        }
    }
    return false;
}

ByteOrderMark byteOrderMarkOf(const char* start, std::size_t size, std::size_t& markLength) {
    markLength = 0;
    if (size >= 3 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0) {
        markLength = 3;
        return ByteOrderMark::utf8;
    }
    if (size >= 2 && std::memcmp(start, "\xFF\xFE", 2) == 0) {
        markLength = 2;
        return ByteOrderMark::utf16LittleEndian;
    }
    if (size >= 2 && std::memcmp(start, "\xFE\xFF", 2) == 0) {
        markLength = 2;
        return ByteOrderMark::utf16BigEndian;
    }
    return ByteOrderMark::none;
}

// A line that spans runs is gathered piece by piece. A last line without a line feed is still
// returned in value, but the stream has then failed, so failed() alone does not mean that nothing
// was read.
void readLine(TextStream& stream, apstring& value) {
    value = "";
    const char* begin;
    const char* end;
    while (stream.nextRun(begin, end)) {
        const void* hit = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
        if (!hit) {
            value.appendChars(begin, static_cast<std::int32_t>(end - begin));
            continue;
        }
        const char* const lineFeed = static_cast<const char*>(hit);
        value.appendChars(begin, static_cast<std::int32_t>(beforeLineEnd(begin, lineFeed) - begin));
        stream.giveBack(lineFeed + 1);
        return;
    }
}

TextStream& operator>>(TextStream& stream, apstring& word) {
    word = "";
    char c;
    if (!stream.getSkippingWhitespace(c)) return stream;
    word.append(c);
    while (stream.get(c)) {
        if (isWhitespace(c)) {
            stream.putBack();
            break;
        }
        word.append(c);
    }
    return stream;
}

TextWriter::TextWriter(const SystemPath& path, System& system) : system_(&system), block_(new char[blockSize]) {
    Opened opened = system_->createForWriting(path);
    file_ = std::move(opened.file);
    error_ = opened.error;
}

TextWriter::TextWriter(OwnedFile file, System& system)
    : system_(&system), file_(std::move(file)), block_(new char[blockSize]) {}

TextWriter::~TextWriter() { close(); }

int TextWriter::empty() {
    if (error_ == 0) error_ = system_->emptyFile(file_.get());
    return error_;
}

void TextWriter::put(const char* bytes, std::size_t size) {
    while (size > 0 && error_ == 0) {
        if (used_ == blockSize) flushBlock();
        const std::size_t part = std::min(size, blockSize - used_);
        std::memcpy(block_.get() + used_, bytes, part);
        used_ += part;
        bytes += part;
        size -= part;
    }
}

// A CR already before the LF is kept, so CR LF in bytes comes out as CR CR LF.
void TextWriter::write(const char* bytes, std::size_t size) {
    while (size > 0 && error_ == 0) {
        const void* hit = std::memchr(bytes, '\n', size);
        const std::size_t line = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes) : size;
        put(bytes, line);
        if (!hit) return;
        put(crLf, crLfLength);
        bytes += line + 1;
        size -= line + 1;
    }
}

void TextWriter::flushBlock() {
    if (error_ == 0 && used_ > 0) error_ = system_->writeFile(file_.get(), block_.get(), used_);
    // Reset after a failed write too, since writeRun and writeShortRun copy without looking at
    // error_ and rely on used_ staying within the block.
    used_ = 0;
}

int TextWriter::close() {
    // A second call finds no open file and returns the same error, so the destructor may follow an
    // explicit close.
    if (file_.isOpen()) {
        flushBlock();
        const int closeError = file_.close();
        if (error_ == 0) error_ = closeError;
    }
    return error_;
}
