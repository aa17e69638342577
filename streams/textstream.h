#pragma once
// Text-mode streams. TextStream reads a file or standard input in large
// blocks and hands out characters with the text-mode rules applied
// (text/text_mode.h): CR LF arrives as one LF, a lone CR stays, and byte
// 0x1A ends the input. TextWriter writes a file, every LF as CR LF.
// readLine joins the two.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "text/apstring.h"
#include "text/text_mode.h"
#include "system/files.h"
#include "system/system.h"

class TextStream {
public:
    // The usual read size. Tests give smaller ones to put block edges
    // everywhere; at least 2, so that a held-back CR leaves room to read.
    static constexpr std::size_t defaultBlockSize = std::size_t{64} * 1024;

    // Failed from the start if the open fails. The file is opened, read
    // and closed through system; the stream owns it.
    TextStream(const SystemPath& path, System& system, std::size_t blockSize = defaultBlockSize);
    // A stream on a file lent to it (standard input, the Windows console), read
    // through system and never closed by the stream.
    TextStream(LentFile lent, System& system);
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    ~TextStream();

    // Closes the current file and opens path in its place, as a fresh stream.
    void reopen(const SystemPath& path);
    // Hands on a byte 0x1A like any other instead of ending the input
    // there, from the next block read on: for a reader that decodes the
    // bytes itself (in UTF-16 text that byte stands inside characters), or
    // one that looks at every byte anyway and stops at a 0x1A itself (the
    // nickname scan), so that no block is looked through twice. Blocks
    // read before were cut at one already.
    void keepEndOfTextBytes() { stopsAtEndOfText_ = false; }
    void close();

    // Delivers the next character; at the end delivers nothing and sets
    // end and failed. Once either is set, nothing more is delivered.
    bool get(char& c) {
        if (next_ != end_ && *next_ != carriageReturn) {
            c = *next_++;
            return true;
        }
        return getAtCrOrEnd(c);
    }
    // Passes over whitespace first.
    bool getSkippingWhitespace(char& c) {
        while (get(c))
            if (!isWhitespace(c)) return true;
        return false;
    }
    // Gives back the character just delivered; only right after a get that
    // delivered one.
    void putBack() { --next_; }

    // The open file, lent, or noFile.
    FileHandle file() const { return file_; }
    // 0 and the identity of the open file, or the system's error code
    // (a bad handle's when none is open).
    int identity(FileId& id) const;

    bool atEnd() const { return atEnd_; }
    bool failed() const { return failed_; }
    // The system's error code when the open or a read failed, else 0.
    int error() const { return error_; }

    // For readers that take the text a run at a time (the line reader, the
    // nickname scan): the characters read in and not yet delivered, read
    // in first when none are left; false at the end of the input (or on a
    // read error). A 0x1A has ended the text already (unless kept); a line
    // end in a run is LF or CR LF, and a CR LF pair never stands across two
    // runs, so beforeLineEnd tells where any line's text ends.
    bool nextRun(const char*& begin, const char*& end);
    // Gives back the tail of the last run, from `from` on, for the next read.
    void giveBack(const char* from) { next_ = from; }

    // For a reader that must see text before it takes it (the list's
    // encoding): the characters read in and not yet delivered, left in
    // place; then, through readAhead, the file's bytes that follow them,
    // from `skip` bytes past them on, read at their offset without moving
    // the stream or the file's position. A regular file's only, opened by
    // the stream. The count, 0 at the end, or -1 with error set.
    void pending(const char*& begin, const char*& end) const {
        begin = next_;
        end = end_;
    }
    std::ptrdiff_t readAhead(std::uint64_t skip, char* buffer, std::size_t size, int& error);
    // 0 and what the open file is, or the system's error code.
    int status(FileStatus& status) const;
    // The bytes read from the file so far: where its next read starts.
    std::uint64_t bytesRead() const { return readIn_; }
    // The System the stream reads through.
    System& system() const { return *system_; }

private:
    // Reads the next block; false when none comes: failed is then set, and
    // end too unless a read error stopped it.
    bool refill();

    bool getAtCrOrEnd(char& c);
    void reset();

    System* system_;
    OwnedFile owned_;   // the file the stream opened, when it did
    FileHandle file_;   // the file read: the one owned, or the one lent
    std::size_t blockSize_;
    std::unique_ptr<char[]> block_;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    bool stopsAtEndOfText_ = true;
    bool heldCR_ = false;     // a CR ended the last read; what follows it is not read yet
    bool sourceDone_ = false; // nothing more to read from the file (end or 0x1A)
    std::uint64_t readIn_ = 0; // bytes read from the file, a held-back CR among them
    bool atEnd_ = false;
    bool failed_ = false;
    int error_ = 0;
};

// The byte-order marks a text may start with.
enum class ByteOrderMark { none, utf8, utf16LittleEndian, utf16BigEndian };

// The mark a text starts with, given its first three bytes (all of it when
// shorter); markLength is set to the mark's length in bytes.
ByteOrderMark byteOrderMarkOf(const char* start, std::size_t size, std::size_t& markLength);

// Reads one line into value, without its line end. A stream already at its
// end or failed gives an empty value.
void readLine(TextStream& stream, apstring& value);

// Reads one whitespace-delimited word.
TextStream& operator>>(TextStream& stream, apstring& word);

class TextWriter {
public:
    // Creates the file, or empties it; writes and closes it through system.
    TextWriter(const SystemPath& path, System& system);
    // Writes to a file opened through system, which it takes over and
    // closes; with no file it writes nothing and closes nothing.
    TextWriter(OwnedFile file, System& system);
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter();

    void write(const char* bytes, std::size_t size);
    void write(const apstring& text) { write(text.view().data(), text.view().size()); }
    // Writes bytes as they are: unlike write, it leaves a line feed as it
    // is (a caller that passes one passes the CR before it too).
    void writeRun(const char* bytes, std::size_t size) {
        if (size <= blockSize - used_) {
            std::memcpy(block_.get() + used_, bytes, size);
            used_ += size;
        } else {
            put(bytes, size);
        }
    }
    // Writes a run of at most shortRun bytes as writeRun does, in one copy
    // of shortRun bytes: that many must be readable from bytes on. For a
    // caller that writes many short runs.
    static constexpr std::size_t shortRun = 32;
    void writeShortRun(const char* bytes, std::size_t size) {
        if (shortRun <= blockSize - used_) {
            std::memcpy(block_.get() + used_, bytes, shortRun);
            used_ += size;
        } else {
            put(bytes, size);
        }
    }
    void endLine() { writeRun(crLf, crLfLength); }
    // Empties a file opened as it was, before anything is written: 0, or
    // the error, after which nothing more is written.
    int empty();
    // Writes out what is buffered and closes: 0, or the first error the
    // writer met (its create, a write, the close).
    int close();

    // The first error met so far; once there is one, nothing more is written.
    int error() const { return error_; }
    // The file written, lent; noFile when none is open.
    FileHandle file() const { return file_.get(); }

private:
    void put(const char* bytes, std::size_t size);  // as they are
    void flushBlock();

    static constexpr std::size_t blockSize = std::size_t{64} * 1024;
    System* system_;
    OwnedFile file_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
    int error_ = 0;
};
