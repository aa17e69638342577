// The list's lines as the run takes them: text-mode rules, the first empty
// line, byte-order marks deciding the encoding, UTF-16 in either order, at
// any read size; each line handed out as soon as it is read; and the
// encoding of a list without a mark told from every line.

#include "app/list_file.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "failing_system.h"
#include "test_support.h"
#include "streams/textstream.h"

namespace {

// What a reader handed out: the lines listed, and the numbers of the lines
// not valid in the encoding the list's mark names.
struct Read {
    std::vector<std::string> lines;
    std::vector<std::size_t> notInEncoding;
    bool operator==(const Read&) const = default;
};

[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Read& read) {
    out << "lines:";
    for (const std::string& line : read.lines) out << " \"" << testing::PrintToString(line) << "\"";
    out << "; not in the encoding:";
    for (const std::size_t number : read.notInEncoding) out << " " << number;
    return out;
}

Read readAll(ListReader& reader) {
    Read read;
    apstring line;
    for (ListReader::Line got; (got = reader.next(line)) != ListReader::Line::end;) {
        if (got == ListReader::Line::listed) read.lines.emplace_back(line.view());
        else read.notInEncoding.push_back(reader.lineNumber());
    }
    return read;
}

Read listLines(const std::string& content, std::size_t blockSize) {
    System system;
    writeBytes("filelist.txt", content);
    TextStream list("filelist.txt", system, blockSize);
    ListReader reader(list);
    return readAll(reader);
}

// Each character as UTF-16 in the given order, after the order's mark.
std::string utf16(const std::u16string& text, bool bigEndian, bool marked = true) {
    std::string bytes = !marked ? "" : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<std::size_t> notInEncoding = {};
};

// U+011A and U+010D hold the bytes 0x1A and 0x0D in UTF-16; U+1D11E is a
// surrogate pair.
const std::u16string notepadList = u"Sub \u011A\u010D\r\nx \U0001D11E\r\n\r\njunk\r\n";
const std::vector<std::string> notepadLines = {"Sub \xC4\x9A\xC4\x8D", "x \xF0\x9D\x84\x9E"};

const std::vector<Case> cases = {
    {"crlf", "Sub items\r\nOther ships\n", {"Sub items", "Other ships"}},
    {"last line without a line end", "a b\nc d", {"a b", "c d"}},
    {"empty line ends the list", "a b\n\njunk\n", {"a b"}},
    {"crlf empty line ends the list", "a b\r\n\r\njunk\n", {"a b"}},
    {"lone cr stays", "a\rb c\n", {"a\rb c"}},
    {"cr cr lf", "a b\r\r\n", {"a b\r"}},
    {"cr as last byte", "a b\r", {"a b\r"}},
    {"0x1a ends the list", "a b\n\x1A" "c d\n", {"a b"}},
    {"0x1a ends a line", "a b\x1A c\n", {"a b"}},
    {"empty file", "", {}},
    {"utf-8 mark skipped", "\xEF\xBB\xBF" "a b\n", {"a b"}},
    {"only a utf-8 mark", "\xEF\xBB\xBF", {}},
    {"only a utf-16 mark", "\xFF\xFE", {}},
    {"only a big-endian utf-16 mark", "\xFE\xFF", {}},
    {"utf-16 little-endian", utf16(notepadList, false), notepadLines},
    {"utf-16 big-endian", utf16(notepadList, true), notepadLines},
    {"utf-16 nul stays", utf16(std::u16string(u"a \0b", 4), false), {std::string("a \0b", 4)}},
    {"utf-8, then other text after the empty line", "Caf\xC3\xA9 Zo\xC3\xAB\n\ncaf\xE9\n", {"Caf\xC3\xA9 Zo\xC3\xAB"}},
    // Without a mark, a NUL in every other byte is UTF-16 saved without
    // it, in the byte order the NULs tell; a NUL character stays a NUL.
    {"utf-16le without a mark", std::string("S\0u\0b\0 \0i\0\n\0", 12), {"Sub i"}},
    {"utf-16be without a mark", std::string("\0S\0u\0b\0 \0i\0\r\0\n\0\0\0x", 18), {"Sub i", std::string("\0x", 2)}},
    // Other NUL bytes stay as they are.
    {"nul bytes without a mark", std::string("Sub\0 i\n\0\0\0\0", 11),
     {std::string("Sub\0 i", 6), std::string("\0\0\0\0", 4)}},
    // The mark decides: a line that is not in its encoding is told by its
    // number, and the lines around it stay what they are.
    {"utf-8 mark, a line in another code page", "\xEF\xBB\xBF" "Sub Caf\xC3\xA9\r\nSub Na\xEFve\r\nSub x\r\n",
     {"Sub Caf\xC3\xA9", "Sub x"}, {2}},
    {"utf-8 mark, a character cut by the line end", "\xEF\xBB\xBF" "a \xC3\r\n\xA9 b\r\nc d\r\n", {"c d"}, {1, 2}},
    {"utf-8 mark, a character cut by the end", "\xEF\xBB\xBF" "a b\na \xE2\x82", {"a b"}, {2}},
    {"utf-16, a lone high surrogate", utf16(u"a \xD834z\r\nb c\r\n", false), {"b c"}, {1}},
    {"utf-16, a lone low surrogate", utf16(u"a b\r\nc \xDD1E\r\n", true), {"a b"}, {2}},
    {"utf-16, a high surrogate at the line end", utf16(u"a \xD834\r\nb c\r\n", false), {"b c"}, {1}},
    {"utf-16, an odd last byte", utf16(u"a b\r\nc d", false) + "q", {"a b"}, {2}},
};

TEST(ListFile, LinesAtAnyReadSize) {
    for (const Case& c : cases) {
        for (const std::size_t blockSize : {std::size_t{2}, std::size_t{3}, std::size_t{5}, TextStream::defaultBlockSize}) {
            ScratchDir dir;
            EXPECT_EQ(listLines(c.bytes, blockSize), (Read{c.lines, c.notInEncoding}))
                << c.name << ", blocks of " << blockSize;
        }
    }
}

TEST(ListFile, NamesTheEncodingOfItsMark) {
    System system;
    ScratchDir dir;
    for (const auto& [bytes, name] : {std::pair<std::string, std::string>{"\xEF\xBB\xBF" "a b\n", "UTF-8"},
                                      {utf16(u"a b\n", false), "UTF-16"},
                                      {utf16(u"a b\n", true), "UTF-16"}}) {
        writeBytes("filelist.txt", bytes);
        TextStream list("filelist.txt", system);
        ListReader reader(list);
        EXPECT_EQ(reader.markedEncoding(), name);
    }
}

// A pipe: each read delivers the next piece its writer wrote, no sooner
// than asked for; it has no offsets to read at.
class PipeSystem : public System {
public:
    explicit PipeSystem(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}

    std::ptrdiff_t readFile(FileHandle, char* buffer, std::size_t size, int&) override {
        ++reads_;
        if (next_ == pieces_.size()) return 0;
        std::string& piece = pieces_[next_];
        const std::size_t count = std::min(size, piece.size());
        std::copy_n(piece.data(), count, buffer);
        piece.erase(0, count);
        if (piece.empty()) ++next_;
        return static_cast<std::ptrdiff_t>(count);
    }
    std::ptrdiff_t readFileAt(FileHandle, std::uint64_t, char*, std::size_t, int& error) override {
        error = ESPIPE;
        return -1;
    }
    int statusOf(FileHandle, FileStatus& status) override {
        status = FileStatus{};
        return 0;
    }

    int reads() const { return reads_; }

private:
    std::vector<std::string> pieces_;
    std::size_t next_ = 0;
    int reads_ = 0;
};

// A list from a pipe or a FIFO: each line is handed out once read, before
// the writer has sent the next, unless the encoding is to be told from the
// lines and no mark tells it (then they are read to the first empty line
// first). Nothing after that line is ever read.
TEST(ListFile, HandsOutEachLineAsSoonAsItIsRead) {
    struct Trickle {
        const char* name;
        std::vector<std::string> pieces;
        bool guesses;
        std::vector<int> readsAfterEachLine;
    };
    const std::vector<Trickle> trickles = {
        {"bytes as they stand", {"a b\n", "c d\r\n", "\n", "never\n"}, false, {1, 2}},
        {"utf-8 mark", {"\xEF\xBB\xBF" "a b\n", "c d\r\n", "\r\n", "never\n"}, true, {1, 2}},
        {"utf-8 mark, a byte at a time", {"\xEF", "\xBB", "\xBF", "a", " b\n", "c d\r\n", "\r\n", "never\n"}, true,
         {5, 6}},
        {"utf-16 mark", {utf16(u"a b\r\n", false), utf16(u"c d\r\n", false, false),
                         utf16(u"\r\n", false, false), "never\n"}, true, {1, 2}},
        {"ended by a 0x1a", {"a b\n", "c d\x1A", "never\n"}, false, {1, 2}},
        {"unmarked, to be guessed", {"a b\n", "c d\r\n", "\n", "never\n"}, true, {3, 3}},
    };
    for (const Trickle& t : trickles) {
        PipeSystem system(t.pieces);
        TextStream list(LentFile{0}, system);
        ListReader reader(list, t.guesses);
        apstring line;
        for (const std::string expected : {"a b", "c d"}) {
            ASSERT_EQ(reader.next(line), ListReader::Line::listed) << t.name;
            EXPECT_EQ(line.view(), expected) << t.name;
            EXPECT_EQ(system.reads(), t.readsAfterEachLine[expected == "a b" ? 0 : 1]) << t.name << ", " << expected;
        }
        EXPECT_EQ(reader.next(line), ListReader::Line::end) << t.name;
        EXPECT_EQ(reader.next(line), ListReader::Line::end) << t.name;
        EXPECT_EQ(system.reads(), static_cast<int>(t.pieces.size()) - 1) << t.name;
    }
}

// Without a mark, where the encoding is told from the lines, every line up
// to the first empty one counts, each on its own. A regular file is read
// ahead for it and hands out the same lines as a pipe, whose lines are
// read and held first.
TEST(ListFile, EncodingWithoutAMarkIsToldFromEveryLine) {
    System system;
    struct Guess {
        const char* name;
        std::string bytes;
        ListEncoding encoding;
        std::size_t lines;
    };
    std::string longList;  // lines beyond the first block
    for (int i = 0; i < 9000; ++i) longList += "Sub n" + std::to_string(i) + "\r\n";
    const std::vector<Guess> guesses = {
        {"ascii", "a b\r\nc d\r\n", ListEncoding::ascii, 2},
        {"utf-8", "Caf\xC3\xA9 Zo\xC3\xAB\r\na b\r\n", ListEncoding::utf8, 2},
        {"a character cut by the line end", "a \xC3\r\n\xA9 b\r\n", ListEncoding::codePage, 2},
        {"a character cut by a lone line feed", "a \xC3\n\xA9 b\n", ListEncoding::codePage, 2},
        {"a character cut by the end", "a b\na \xC3", ListEncoding::codePage, 2},
        {"a character cut by a lone cr", "Caf\xC3\r\xA9 x\r\n", ListEncoding::codePage, 1},
        {"code page after utf-8", "Caf\xC3\xA9 x\nZo\xEB y\n", ListEncoding::codePage, 2},
        {"after the empty line", "Caf\xC3\xA9 x\n\ncaf\xE9\n", ListEncoding::utf8, 1},
        {"after a 0x1a", "Caf\xC3\xA9 x\n\x1A" "caf\xE9\n", ListEncoding::utf8, 1},
        {"code page beyond the first block", "Caf\xC3\xA9 x\r\n" + longList + "caf\xE9 y\r\n", ListEncoding::codePage,
         9002},
        {"utf-8 beyond the first block", "a b\r\n" + longList + "Caf\xC3\xA9 x", ListEncoding::utf8, 9002},
        {"code page after the first block's empty line", "Caf\xC3\xA9 x\r\n\r\n" + longList + "caf\xE9 y\r\n",
         ListEncoding::utf8, 1},
    };
    for (const Guess& g : guesses) {
        PipeSystem pipe({g.bytes});
        TextStream piped(LentFile{0}, pipe);
        ListReader fromPipe(piped, true);
        const Read held = readAll(fromPipe);
        EXPECT_EQ(fromPipe.encoding(), g.encoding) << g.name << ", from a pipe";
        EXPECT_EQ(held.lines.size(), g.lines) << g.name << ", from a pipe";
        for (const std::size_t blockSize : {std::size_t{2}, std::size_t{3}, std::size_t{5}, TextStream::defaultBlockSize}) {
            ScratchDir dir;
            writeBytes("filelist.txt", g.bytes);
            TextStream list("filelist.txt", system, blockSize);
            ListReader reader(list, true);
            EXPECT_EQ(reader.encoding(), g.encoding) << g.name << ", blocks of " << blockSize;
            EXPECT_EQ(readAll(reader), held) << g.name << ", blocks of " << blockSize;
            EXPECT_EQ(list.error(), 0) << g.name;
        }
    }
}

// A list that fits in the stream's first block and ends where the file
// ends is told without a read ahead; one that does not is read ahead at its
// offsets, not through the stream. A read ahead that fails leaves the
// lines to be read and held first, with the same outcome.
TEST(ListFile, ReadsAheadOnlyBeyondTheFirstBlock) {
    struct Ahead {
        const char* name;
        std::size_t blockSize;
        int failingReadAhead;
        int readsAhead;
    };
    // Beyond it, the first read ahead is the look for UTF-16 without a
    // mark at the list's first 64 bytes.
    for (const Ahead& a : {Ahead{"in the first block", TextStream::defaultBlockSize, 0, 0},
                           Ahead{"beyond it", 8, 0, 2},
                           Ahead{"a failing read ahead", 8, 2, 2}}) {
        ScratchDir dir;
        writeBytes("filelist.txt", "Caf\xC3\xA9 Zo\xC3\xAB\r\nSub items\r\nSub ships");
        FailingSystem system(FailingSystem::Call::readFileAt, a.failingReadAhead, EIO);
        TextStream list("filelist.txt", system, a.blockSize);
        ListReader reader(list, true);
        EXPECT_EQ(reader.encoding(), ListEncoding::utf8) << a.name;
        EXPECT_EQ(system.calls(FailingSystem::Call::readFileAt), a.readsAhead) << a.name;
        EXPECT_EQ(readAll(reader).lines.size(), 3u) << a.name;
    }
}

// A list is read up to its first empty line and no further: the rest is
// never read, and a FIFO's or a pipe's later lines stay where they are.
TEST(ListFile, ReadsNothingAfterTheFirstEmptyLine) {
    ScratchDir dir;
    writeBytes("filelist.txt", "a b\n\n" + std::string(4000, 'x'));
    FailingSystem system(FailingSystem::Call::openForReading, 0, 0);
    TextStream list("filelist.txt", system, 4);
    ListReader reader(list);
    EXPECT_EQ(readAll(reader), (Read{{"a b"}, {}}));
    EXPECT_LE(system.calls(FailingSystem::Call::readFile), 2);
}

// A read that fails keeps the lines read before it, and the stream tells.
TEST(ListFile, ReadErrorKeepsTheLinesBeforeIt) {
    ScratchDir dir;
    writeBytes("filelist.txt", "a b\nc d\ne f\n");
    FailingSystem system(FailingSystem::Call::readFile, 3, 5);
    TextStream list("filelist.txt", system, 4);
    ListReader reader(list);
    EXPECT_EQ(readAll(reader), (Read{{"a b", "c d"}, {}}));
    EXPECT_EQ(list.error(), 5);
}

}  // namespace

// A list saved again in place while it is read: after its first block, the
// file is rewritten. At its end it is found shorter than it was, or than
// what was read from it, and a last piece without its line end, which the
// new end cut, is not handed out. A list that stayed or grew is read to
// its end as ever.
TEST(ListFile, ShortenedWhileReadHandsOutNoPieceOfALine) {
    System system;
    struct Saved {
        const char* name;
        std::string bytes;
        std::size_t linesAfter;
        bool shortened;
        bool cutLineDropped;
    };
    const std::string line = "Sub abcd\r\n";
    const std::string before = line + line + line + line + line;  // 50 bytes, the first 16 read first
    for (const Saved& s : {Saved{"one line, below what was read", line, 0, true, true},
                           Saved{"shorter, ending at a line end", line + line + line + line, 3, true, false},
                           Saved{"shorter, ending in a piece", line + line + line + line + "Sub a", 3, true, true},
                           Saved{"emptied", "", 0, true, true},
                           Saved{"the same", before, 4, false, false},
                           Saved{"grown", before + line, 5, false, false}}) {
        for (const bool guesses : {false, true}) {
            ScratchDir dir;
            writeBytes("filelist.txt", before);
            TextStream list("filelist.txt", system, 16);
            ListReader reader(list, guesses);
            apstring first;
            ASSERT_EQ(reader.next(first), ListReader::Line::listed) << s.name;
            writeBytes("filelist.txt", s.bytes);
            const Read rest = readAll(reader);
            EXPECT_EQ(rest.lines, std::vector<std::string>(s.linesAfter, "Sub abcd")) << s.name << ", " << guesses;
            EXPECT_EQ(reader.shortenedWhileRead(), s.shortened) << s.name << ", " << guesses;
            EXPECT_EQ(reader.cutLineDropped(), s.cutLineDropped) << s.name << ", " << guesses;
        }
    }
}

// A list without a mark whose encoding was told as UTF-8 (or ASCII) from
// the lines it had: a line added after that which is not valid UTF-8 is
// told by its number, as in a marked list, and the lines around it stay.
// One told to be in the code page takes any line.
TEST(ListFile, LineAddedAfterTheEncodingWasToldMustBeInIt) {
    System system;
    struct Added {
        const char* name;
        std::string before;
        std::string added;
        std::vector<ListReader::Line> kinds;  // of the lines after the first
    };
    using L = ListReader::Line;
    const std::vector<L> secondAddedSkipped = {L::listed, L::notInToldEncoding, L::listed};
    for (const Added& a : {Added{"utf-8", "Caf\xC3\xA9 x\r\na b\r\n", "caf\xE9 y\r\nc d\r\n", secondAddedSkipped},
                           Added{"ascii", "a b\r\nc d\r\n", "e \xC3\r\nZo\xC3\xAB y\r\n", secondAddedSkipped},
                           Added{"code page", "caf\xE9 x\r\na b\r\n", "Zo\xEB y\r\nc d\r\n", {L::listed, L::listed, L::listed}}}) {
        for (const std::size_t blockSize : {std::size_t{5}, TextStream::defaultBlockSize}) {
            ScratchDir dir;
            writeBytes("filelist.txt", a.before);
            TextStream list("filelist.txt", system, blockSize);
            ListReader reader(list, true);
            apstring line;
            ASSERT_EQ(reader.next(line), L::listed) << a.name;
            {
                std::ofstream out("filelist.txt", std::ios::binary | std::ios::app);
                out << a.added;
            }
            std::vector<L> kinds;
            std::vector<std::size_t> numbers;
            for (L got; (got = reader.next(line)) != L::end;) {
                kinds.push_back(got);
                numbers.push_back(reader.lineNumber());
            }
            EXPECT_EQ(kinds, a.kinds) << a.name << ", blocks of " << blockSize;
            EXPECT_EQ(numbers, (std::vector<std::size_t>{2, 3, 4})) << a.name;
        }
    }
}
