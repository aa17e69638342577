#pragma once
// The lines of the list file, read one at a time through the stream the
// run opened at the start, up to the first empty line, as UTF-8.

#include <cstddef>
#include <string>
#include <vector>

#include "text/apstring.h"
#include "text/encoding.h"
#include "streams/textstream.h"
#include "system/files.h"

// Cuts text into lines as it comes, in pieces of any size, by the
// text-mode rules (a line ends at LF or CR LF; a lone CR stays), and ends
// the list at its first empty line or at a byte 0x1A. A line is built in
// the caller's apstring from the start, so a line too long for one ends
// the process as it would anywhere else.
class LineCutter {
public:
    enum class Cut { more, line, end };
    // Takes text from begin on, up to the end of the next line, into line
    // (which holds the line's text so far); begin moves past what was taken.
    // `line` when the line is whole, `end` when the list has ended, `more`
    // when the piece is used up.
    Cut take(const char*& begin, const char* end, apstring& line);
    // The end of the text: a last line without a line end counts like any
    // other.
    Cut finish(apstring& line);
    // Whether the list has ended: nothing more is to be read.
    bool ended() const { return ended_; }

private:
    bool ended_ = false;
};

// Reads the list's lines up to its first empty line, its end or a byte
// 0x1A, and reads nothing after them. A byte-order mark decides the
// encoding: UTF-16 in either byte order is decoded, UTF-8 is UTF-8, and a
// line that is not valid in it is handed out as such. Without a mark, a
// list is bytes as they stand where the system takes names as bytes
// (POSIX); where its encoding is guessed (Windows), it is UTF-8 when every
// line up to the first empty one is, else the system's code page (see
// System::listTextToUtf8), told before the first line is handed out: a regular
// file is read ahead for that without taking anything from the stream,
// any other list (a pipe) has those lines read and held first. Every
// other list hands each line out as soon as it is read, so that a list
// from a FIFO is exported while its writer is still writing. Whether the
// reading failed, the stream tells.
class ListReader {
public:
    enum class Line { listed, notInEncoding, notInToldEncoding, end };

    // Guesses the encoding of an unmarked list where the list's System does.
    explicit ListReader(TextStream& list);
    ListReader(TextStream& list, bool guessesUnmarked);

    // The next line in line, as UTF-8: `listed`; or a line that is not
    // valid in the encoding its mark names: `notInEncoding`; or, in a list
    // without a mark whose encoding was told as UTF-8, a line not valid in
    // it (written after the encoding was told): `notInToldEncoding`; or
    // `end`.
    Line next(apstring& line);
    // The number of the line next handed out, counted from 1.
    std::size_t lineNumber() const { return number_; }
    // The encoding a byte-order mark names ("UTF-8", "UTF-16"), for a
    // line that is not valid in it; "UTF-16" for a list taken as UTF-16
    // without one.
    const char* markedEncoding() const;
    // A list without a mark whose first bytes have a NUL in every other
    // byte and in no other is UTF-16 saved without its mark (by an editor
    // or a script): it is read as UTF-16, in the byte order the NULs
    // tell, and this names that order (ByteOrderMark::none for any other
    // list). Up to 64 bytes are looked at; of a list that is no regular
    // file, only those the first read brought: a FIFO's first line is not
    // waited for beyond them.
    ByteOrderMark unmarkedUtf16() const { return unmarkedUtf16_; }
    // How a list without a mark is taken.
    ListEncoding encoding() const { return encoding_; }
    // Whether the list, a regular file, was found shorter at its end than
    // it was when the run began, or than what was read from it: saved
    // again while it was read. A line its new end cut was then not handed
    // out (cutLineDropped).
    bool shortenedWhileRead() const { return shortened_; }
    bool cutLineDropped() const { return cutLineDropped_; }

private:
    LineCutter::Cut cut(apstring& line);
    LineCutter::Cut finishUnlessShortened(apstring& line);
    bool nextPiece(const char*& begin, const char*& end);
    void giveBack(const char* from);
    bool decidedByReadingAhead();
    void lookForUtf16WithoutMark();
    void holdLines();

    TextStream& list_;
    ByteOrderMark mark_ = ByteOrderMark::none;
    ByteOrderMark unmarkedUtf16_ = ByteOrderMark::none;
    bool decodesUtf16_ = false;
    ListEncoding encoding_ = ListEncoding::ascii;
    bool encodingTold_ = false;  // from the lines, for a list without a mark
    LineCutter cutter_;

    // The pieces the cutter takes: first the bytes read with the mark's
    // look, then the stream's runs, or for UTF-16 the text decoded.
    std::string start_;
    std::size_t startAt_ = 0;
    Utf16Decoder decoder_;
    std::string decoded_;
    std::size_t decodedAt_ = 0;
    bool decoderDone_ = false;
    enum class Source { start, stream, decoded } source_ = Source::start;

    // A list whose lines had to be read before the first was handed out.
    bool holding_ = false;
    std::vector<apstring> held_;
    std::size_t nextHeld_ = 0;

    std::size_t number_ = 0;

    // What the list was at the start (statusError_ 0 when known), to tell
    // at its end whether it became shorter.
    int statusError_ = 0;
    FileStatus status_;
    bool shortened_ = false;
    bool cutLineDropped_ = false;
};
