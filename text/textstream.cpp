/*
 * Reads and writes text through one block of memory per stream, turning CR LF into LF on the way
 * in and LF into CR LF on the way out. refill loads a block and translates it in place; readLine
 * and the word operator then consume what lies between next_ and end_, calling for more when it
 * runs out. The writer gathers bytes until its block is full or it is closed, and its first error
 * stops all further output.
 */
#include "text/textstream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t blockSize = 64 * 1024;
constexpr char endOfText = 0x1A;

}  // namespace

TextStream::TextStream(const apstring& path)
    : file_(noFile), ownsFile_(true), block_(new char[blockSize]) {
    reopen(path);
}

TextStream::TextStream(StandardInputTag)
    : file_(standardInputHandle()), ownsFile_(false), block_(new char[blockSize]) {
    reset();
}

TextStream::~TextStream() { close(); }

TextStream& TextStream::standardInput() {
    static TextStream input{StandardInputTag{}};
    return input;
}

void TextStream::reset() {
    next_ = end_ = block_.get();
    heldCR_ = sourceDone_ = atEnd_ = failed_ = false;
    error_ = 0;
}

void TextStream::reopen(const apstring& path) {
    // Comes first, since the open below overwrites file_ and the old handle would be lost.
    close();
    reset();
    error_ = openForReading(path, file_);
    failed_ = error_ != 0;
}

void TextStream::close() {
    if (ownsFile_ && file_ != noFile) closeFile(file_);
    // Standard input keeps its handle and stays open; only its buffered characters are dropped.
    if (ownsFile_) file_ = noFile;
    next_ = end_ = block_.get();
}

bool TextStream::refillAndGet(char& c) {
    if (!refill()) return false;
    c = *next_++;
    return true;
}

// True means at least one character is ready. A block can translate to nothing, as when it holds
// just a CR that must wait, so the loop reads on until there is text, an error or the end.
bool TextStream::refill() {
    char* const start = block_.get();
    next_ = end_ = start;
    while (!failed_) {
        if (sourceDone_ || file_ == noFile) {
            atEnd_ = failed_ = true;
            break;
        }
        std::size_t count = 0;
        if (heldCR_) {
            // Put before the new bytes, so that a pair split between two reads is seen whole; the
            // read below asks for one byte less to make room.
            start[count++] = '\r';
            heldCR_ = false;
        }
        const std::ptrdiff_t got = readFile(file_, start + count, blockSize - count, error_);
        if (got < 0) {
            failed_ = true;
            break;
        }
        // No return yet: a held CR may still be in the block, and now passes as text because
        // nothing can follow it.
        if (got == 0) sourceDone_ = true;
        count += static_cast<std::size_t>(got);

        // Byte 0x1A ends the input: nothing behind it is read.
        if (const void* stop = std::memchr(start, endOfText, count)) {
            count = static_cast<std::size_t>(static_cast<const char*>(stop) - start);
            sourceDone_ = true;
        }

        // CR LF becomes LF, compacted in place. A CR at the very end of the
        // block waits for the next one to learn what follows it.
        char* out = start;
        const char* in = start;
        const char* const last = start + count;
        while (const void* hit = std::memchr(in, '\r', static_cast<std::size_t>(last - in))) {
            const char* cr = static_cast<const char*>(hit);
            // Nothing moves until a CR has been dropped. For "a\r\nb", "a" stays put, the CR is
            // skipped, and "\nb" then moves down one place to give "a\nb".
            if (out != in) std::memmove(out, in, static_cast<std::size_t>(cr - in));
            out += cr - in;
            in = cr + 1;
            if (in == last && !sourceDone_) {
                heldCR_ = true;
                break;
            }
            if (in == last || *in != '\n') *out++ = '\r';
        }
        if (out != in) std::memmove(out, in, static_cast<std::size_t>(last - in));
        out += last - in;

        if (out != start) {
            end_ = out;
            return true;
        }
    }
    return false;
}

void readLine(TextStream& stream, apstring& value) {
    // A last line without LF is still stored, though the search for its end leaves the stream
    // failed and at its end.
    value = "";
    while (stream.bufferedCount() > 0 || stream.refill()) {
        const char* const chars = stream.buffered();
        const std::ptrdiff_t count = stream.bufferedCount();
        const void* hit = std::memchr(chars, '\n', static_cast<std::size_t>(count));
        const std::ptrdiff_t taken = hit ? static_cast<const char*>(hit) - chars : count;
        value.appendChars(chars, static_cast<std::int32_t>(taken));
        if (hit) {
            stream.skip(taken + 1);
            return;
        }
        stream.skip(taken);
    }
}

TextStream& operator>>(TextStream& stream, apstring& word) {
    word = "";
    char c;
    if (!stream.getSkippingWhitespace(c)) return stream;
    word.append(c);
    while (stream.get(c)) {
        if (isWhitespace(c)) {
            // The whitespace stays unread: after the word in "ab\ncd", readLine gives an empty
            // line, not "cd".
            stream.putBack();
            break;
        }
        word.append(c);
    }
    return stream;
}

TextWriter::TextWriter(const apstring& path) : block_(new char[blockSize]) {
    error_ = createForWriting(path, file_);
}

TextWriter::~TextWriter() { close(); }

void TextWriter::write(const char* bytes, std::size_t size) {
    auto put = [this](const char* from, std::size_t n) {
        while (n > 0 && error_ == 0) {
            // A full block is written only once more bytes arrive, so close may still have a whole
            // block to flush.
            if (used_ == blockSize) flushBlock();
            const std::size_t part = std::min(n, blockSize - used_);
            std::memcpy(block_.get() + used_, from, part);
            used_ += part;
            from += part;
            n -= part;
        }
    };
    while (size > 0 && error_ == 0) {
        const void* hit = std::memchr(bytes, '\n', size);
        const std::size_t line = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes) : size;
        put(bytes, line);
        if (!hit) return;
        put("\r\n", 2);
        bytes += line + 1;
        size -= line + 1;
    }
}

void TextWriter::flushBlock() {
    if (error_ == 0 && used_ > 0) error_ = writeFile(file_, block_.get(), used_);
    // Emptied even after an error, so the copy in write always finds room.
    used_ = 0;
}

// Returns the first error of the writer's life. Call it to learn whether the last block was
// written, as the destructor drops the result; a second call only repeats the answer.
int TextWriter::close() {
    if (file_ != noFile) {
        flushBlock();
        const int closeError = closeFile(file_);
        if (error_ == 0) error_ = closeError;
        file_ = noFile;
    }
    return error_;
}
