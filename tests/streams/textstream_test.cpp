/*
 * Tests text mode on real files: reading turns CR LF into LF and stops at 0x1A, and writing turns
 * LF into CR LF. Most tests put raw bytes in a scratch file, read them through a stream and
 * compare lines or characters; the writer's tests go the other way and read the raw bytes back.
 * The ownership tests use FailingSystem, which counts opens and closes and can fail a chosen call.
 * The random test at the end compares both ways of reading with the model textModeOf.
 */
#include "streams/textstream.h"

#include <cerrno>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "failing_system.h"
#include "test_support.h"
#include "system/path_map.h"

namespace {

constexpr std::size_t blockSize = 64 * 1024;  // the streams' read size

// Built from the view, which carries its length, so a NUL inside a line survives the comparison.
std::string bytesOf(const apstring& s) { return std::string(s.view()); }

// Every line readLine gives until the stream reports its end or failure.
std::vector<std::string> allLines(TextStream& in) {
    std::vector<std::string> lines;
    apstring line;
    // Both tests are needed: a stream whose open failed reports failed() but not atEnd(), so a
    // loop on atEnd() alone would not finish.
    while (!in.atEnd() && !in.failed()) {
        readLine(in, line);
        lines.push_back(bytesOf(line));
    }
    return lines;
}

// The bytes are a std::string and not a C string, so that a case can hold a NUL; such a case must
// give its length explicitly.
struct LinesCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(TextStreamLines, TextModeRules) {
    System system;
    // A file that ends in a line feed gives one more, empty line: after "a\rb\n" the stream has
    // not yet met its end, so the loop reads again and gets "". An empty file gives one empty line
    // for the same reason. In the cases across blocks, blockSize - 1 letters put the CR at index
    // 65535, the last byte of the first block, so what follows it is known only after the next
    // read.
    const std::vector<LinesCase> cases = {
        {"crlf, no final line end", std::string("a\r\nb"), {"a", "b"}},
        {"lone cr is kept", std::string("a\rb\n"), {"a\rb", ""}},
        {"0x1a ends the input", std::string("x\x1Ay\n"), {"x"}},
        {"cr before 0x1a", std::string("x\r\x1A\n"), {"x\r"}},
        {"cr as last byte", std::string("a\r"), {"a\r"}},
        {"cr cr lf", std::string("a\r\r\nb"), {"a\r", "b"}},
        {"empty lines", std::string("\n\r\n"), {"", "", ""}},
        {"empty file", std::string(), {""}},
        {"nul kept", std::string("a\0b\n", 4), {std::string("a\0b", 3), ""}},
        {"cr lf across blocks", std::string(blockSize - 1, 'a') + "\r\nb", {std::string(blockSize - 1, 'a'), "b"}},
        {"cr then text across blocks", std::string(blockSize - 1, 'a') + "\rb", {std::string(blockSize - 1, 'a') + "\rb"}},
        {"long line", std::string(3 * blockSize + 7, 'q') + "\nz", {std::string(3 * blockSize + 7, 'q'), "z"}},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        writeBytes("in.txt", c.bytes);
        TextStream in("in.txt", system);
        EXPECT_EQ(allLines(in), c.lines) << c.name;
        // Reaching the end sets both flags but leaves the error at 0, which tells a normal end
        // from a failed open.
        EXPECT_TRUE(in.atEnd()) << c.name;
        EXPECT_TRUE(in.failed()) << c.name;
        EXPECT_EQ(in.error(), 0) << c.name;
    }
}

// A last line without a line feed is ended by the end of the file, so the read that returns "b"
// also sets both flags. The read of "a" stops at its line feed and sets neither.
TEST(TextStreamLines, LastLineLeavesTheStreamAtItsEnd) {
    System system;
    ScratchDir dir;
    writeBytes("in.txt", "a\r\nb");
    TextStream in("in.txt", system);
    apstring line;
    readLine(in, line);
    EXPECT_EQ(bytesOf(line), "a");
    EXPECT_FALSE(in.atEnd());
    readLine(in, line);
    EXPECT_EQ(bytesOf(line), "b");
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(in.failed());
}

// readLine may take characters in bulk, but the capacity it leaves must equal that of 100 single
// appends, so the growth of an apstring does not depend on how it was filled.
TEST(TextStreamLines, LineCapacityIsThatOfOneCharacterAtATime) {
    System system;
    ScratchDir dir;
    writeBytes("in.txt", std::string(100, 'x') + "\n");
    TextStream in("in.txt", system);
    apstring line;
    readLine(in, line);
    apstring expected;
    for (int i = 0; i < 100; ++i) expected.append('x');
    EXPECT_EQ(line.capacity(), expected.capacity());
}

TEST(TextStreamOpen, MissingFileIsFailedButNotAtEnd) {
    System system;
    ScratchDir dir;
    TextStream in("missing.txt", system);
    EXPECT_TRUE(in.failed());
    EXPECT_FALSE(in.atEnd());
    EXPECT_TRUE(isMissingFile(in.error()));
    // Starts with contents, to show that readLine empties the line even when the stream gives
    // nothing.
    apstring line("stale");
    readLine(in, line);
    EXPECT_EQ(line.length(), 0);
    char c;
    EXPECT_FALSE(in.get(c));
    EXPECT_FALSE(in.atEnd());
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));  // never created
}

// The stream is given the mapped path, and the mapping is what makes the backslash name a folder
// here.
TEST(TextStreamOpen, BackslashesNameFolders) {
    System system;
    ScratchDir dir;
    writeBytes("Sub/items.ini", "x\n");
    TextStream in(PathMap(system).map("Sub\\items.ini"), system);
    EXPECT_FALSE(in.failed());
}

TEST(TextStreamRead, WhitespaceSkipAndStickyEnd) {
    System system;
    ScratchDir dir;
    // The literal is split before C because C is a hex digit and would otherwise be taken into the
    // \x0c escape.
    writeBytes("in.txt", "  \r\n\tB\x0b\x0c" "C");
    TextStream in("in.txt", system);
    char c = 0;
    ASSERT_TRUE(in.getSkippingWhitespace(c));
    EXPECT_EQ(c, 'B');
    ASSERT_TRUE(in.getSkippingWhitespace(c));
    EXPECT_EQ(c, 'C');
    // No character is left after C, so this read finds the end; the get() below must then fail
    // too.
    EXPECT_FALSE(in.getSkippingWhitespace(c));
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(in.failed());
    EXPECT_FALSE(in.get(c));
}

// Both bytes are spaces in Latin-1 but lie above 0x7F, and are negative where char is signed. Only
// the leading space may be skipped.
TEST(TextStreamRead, HighBytesAreNotWhitespace) {
    System system;
    ScratchDir dir;
    writeBytes("in.txt", " \xa0\x85");
    TextStream in("in.txt", system);
    char c = 0;
    ASSERT_TRUE(in.getSkippingWhitespace(c));
    EXPECT_EQ(c, '\xa0');
}

TEST(TextStreamRead, WordsStopAtWhitespaceAndLeaveIt) {
    System system;
    ScratchDir dir;
    writeBytes("in.txt", "  foo\tbar");
    TextStream in("in.txt", system);
    apstring word;
    in >> word;
    EXPECT_EQ(bytesOf(word), "foo");
    char c = 0;
    // The tab that ended the word is still unread, so a plain get() returns it.
    ASSERT_TRUE(in.get(c));
    EXPECT_EQ(c, '\t');
    in >> word;
    EXPECT_EQ(bytesOf(word), "bar");
    EXPECT_TRUE(in.atEnd());
    in >> word;
    // With nothing left to read, the word is emptied and does not keep "bar".
    EXPECT_EQ(word.length(), 0);
}

TEST(TextStreamReopen, StartsAFreshStream) {
    System system;
    ScratchDir dir;
    writeBytes("a.txt", "one");
    writeBytes("b.txt", "two\n");
    TextStream in("a.txt", system);
    EXPECT_EQ(allLines(in), std::vector<std::string>{"one"});
    // The stream is at its end here, so reopen must clear both flags, or allLines would return no
    // lines at all.
    in.reopen("b.txt");
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(allLines(in), (std::vector<std::string>{"two", ""}));
    in.reopen("missing.txt");
    EXPECT_TRUE(in.failed());
    // The end reached in b.txt must not carry over to the open that failed.
    EXPECT_FALSE(in.atEnd());
}

// Only line feeds are changed: the lone CR in "a\rb" stays as it is. Writes join without a break,
// so the "c" that ends one and the "d" that starts the next come out as "cd".
TEST(TextWriterTest, LineFeedsBecomeCrLf) {
    System system;
    ScratchDir dir;
    TextWriter out("out.txt", system);
    out.write("x\n", 2);
    out.write(apstring("a\rb\n\nc"));
    out.write("d\ne", 3);
    out.endLine();
    out.endLine();
    EXPECT_EQ(out.close(), 0);
    EXPECT_EQ(readBytes("out.txt"), "x\r\na\rb\r\n\r\ncd\r\ne\r\n\r\n");
}

TEST(TextWriterTest, LargeWritesArriveWhole) {
    System system;
    ScratchDir dir;
    std::string big;
    // Adds up to 538,890 bytes, passed in a single write; the added CRs make it 588,890 bytes in
    // the file.
    for (int i = 0; i < 50000; ++i) big += "line " + std::to_string(i) + "\n";
    std::string expected;
    for (int i = 0; i < 50000; ++i) expected += "line " + std::to_string(i) + "\r\n";
    {
        // The inner scope ends the writer before the file is read back, since its destructor has
        // to deliver whatever is still held.
        TextWriter out("out.txt", system);
        out.write(big.data(), big.size());
    }  // closed by its destructor
    EXPECT_EQ(readBytes("out.txt"), expected);
}

// Nothing is written, so the old contents must go by the opening alone.
TEST(TextWriterTest, CreateEmptiesAnExistingFile) {
    System system;
    ScratchDir dir;
    writeBytes("out.txt", "old contents");
    TextWriter out("out.txt", system);
    EXPECT_EQ(out.close(), 0);
    EXPECT_EQ(readBytes("out.txt"), "");
}

TEST(TextWriterTest, FailuresAreKeptAndReported) {
    System system;
    ScratchDir dir;
    TextWriter nowhere(PathMap(system).map("no-such-folder\\out.txt"), system);
    // The open's error is the one to keep: the write after it must not replace it, and close() has
    // to return the same value.
    const int error = nowhere.error();
    EXPECT_TRUE(isMissingFile(error));
    nowhere.write("x\n", 2);
    EXPECT_EQ(nowhere.close(), error);
}

// A copy would give one file two owners, each closing it. Moves must not throw, so that a handover
// cannot stop halfway.
static_assert(!std::is_copy_constructible_v<OwnedFile> && !std::is_copy_assignable_v<OwnedFile>);
static_assert(std::is_nothrow_move_constructible_v<OwnedFile> && std::is_nothrow_move_assignable_v<OwnedFile>);

// An opened file has one owner at a time, which closes it once, through
// the System that opened it: when told to, when another file is moved into
// it, or when it goes.
TEST(OwnedFileTest, ClosedOnceThroughTheSystemItCameFrom) {
    ScratchDir dir;
    using Call = FailingSystem::Call;
    FailingSystem system;
    Opened made = system.createNewFile("a.txt");
    ASSERT_EQ(made.error, 0);
    OwnedFile first = std::move(made.file);
    OwnedFile moved(std::move(first));
    EXPECT_FALSE(first.isOpen());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(first.close(), 0);
    OwnedFile owner;
    owner = std::move(moved);
    // The moves only passed the file on, and close() on the emptied first owner did not reach the
    // system.
    EXPECT_EQ(system.calls(Call::closeFile), 0);
    EXPECT_EQ(system.filesOpen(), 1);

    Opened second = system.openForReading("a.txt");
    ASSERT_EQ(second.error, 0);
    owner = std::move(second.file);  // the file it held is closed
    EXPECT_EQ(system.calls(Call::closeFile), 1);
    EXPECT_EQ(system.filesOpen(), 1);
    EXPECT_EQ(owner.close(), 0);
    EXPECT_EQ(owner.close(), 0);  // nothing held: nothing closed
    EXPECT_FALSE(owner.isOpen());
    EXPECT_EQ(system.calls(Call::closeFile), 2);
    {
        // Never closed by hand: the Opened result owns the file, so leaving the scope makes the
        // third close.
        const Opened forgotten = system.openExistingForWriting("a.txt");
        ASSERT_EQ(forgotten.error, 0);
    }
    EXPECT_EQ(system.calls(Call::closeFile), 3);
    EXPECT_EQ(system.filesOpen(), 0);
}

TEST(OwnedFileTest, CloseTellsTheSystemsErrorAndHoldsNothingAfter) {
    ScratchDir dir;
    // Fails the first closeFile with EIO. The owner lets go of the file even so, which keeps its
    // destructor from closing it a second time.
    FailingSystem system(FailingSystem::Call::closeFile, 1, EIO);
    Opened opened = system.createForWriting("a.txt");
    ASSERT_EQ(opened.error, 0);
    EXPECT_EQ(opened.file.close(), EIO);
    EXPECT_FALSE(opened.file.isOpen());
    EXPECT_EQ(system.filesOpen(), 0);
}

// Every open holds a file exactly when it succeeded, whether it goes well,
// the system refuses it, or the test double fails it; a failed one leaves
// nothing open.
TEST(OwnedFileTest, AnOpenHoldsAFileExactlyWhenItSucceeds) {
    using Call = FailingSystem::Call;
    using Open = Opened (System::*)(const SystemPath&);
    struct OpenCase {
        const char* name;
        Call call;
        Open open;
        const char* path;  // a.txt exists, nothing else does
        bool refused;      // by the system itself
    };
    const std::vector<OpenCase> cases = {
        {"read", Call::openForReading, &System::openForReading, "a.txt", false},
        {"read a missing file", Call::openForReading, &System::openForReading, "missing.txt", true},
        {"create new", Call::createNewFile, &System::createNewFile, "new.txt", false},
        {"create new over a file", Call::createNewFile, &System::createNewFile, "a.txt", true},
        {"create", Call::createForWriting, &System::createForWriting, "b.txt", false},
        {"create in a missing folder", Call::createForWriting, &System::createForWriting, "none/b.txt", true},
        {"open as it is", Call::openExistingForWriting, &System::openExistingForWriting, "a.txt", false},
        {"open a missing file as it is", Call::openExistingForWriting, &System::openExistingForWriting,
         "missing.txt", true},
    };
    for (const OpenCase& c : cases) {
        // Each case runs twice, so the refused ones are also failed by the double; then its EIO
        // must be the error reported.
        for (const bool doubleFails : {false, true}) {
            ScratchDir dir;
            writeBytes("a.txt", "a");
            // A count of 1 fails the first call of that kind; 0 lets every call through to the
            // real system.
            FailingSystem system(c.call, doubleFails ? 1 : 0, EIO);
            // The pointer is to a member of System, yet the call must reach the double, as the log
            // below confirms.
            Opened opened = (system.*c.open)(c.path);
            const bool failed = c.refused || doubleFails;
            const std::string name = std::string(c.name) + (doubleFails ? ", failed by the double" : "");
            EXPECT_EQ(opened.error != 0, failed) << name;
            if (doubleFails) {
                EXPECT_EQ(opened.error, EIO) << name;
            }
            EXPECT_EQ(opened.file.isOpen(), !failed) << name;
            EXPECT_EQ(system.filesOpen(), failed ? 0 : 1) << name;
            // The log must hold the open alone: a failed open is neither tried again nor followed
            // by a close.
            EXPECT_EQ(system.log(), std::vector<Call>{c.call}) << name;
            // Returns 0 for a failed open as well, as closing an owner that holds nothing is no
            // error.
            EXPECT_EQ(opened.file.close(), 0) << name;
            EXPECT_EQ(system.filesOpen(), 0) << name;
        }
    }
}

// A writer given an opened file owns it and closes it; a stream lent a
// file reads it and leaves it open to its owner.
TEST(OwnedFileTest, WriterTakesTheFileAndAStreamOnlyBorrowsOne) {
    ScratchDir dir;
    using Call = FailingSystem::Call;
    FailingSystem system;
    Opened output = system.createNewFile("out.txt");
    ASSERT_EQ(output.error, 0);
    TextWriter writer(std::move(output.file), system);
    writer.write("a\n", 2);
    EXPECT_EQ(writer.close(), 0);
    EXPECT_EQ(readBytes("out.txt"), "a\r\n");
    EXPECT_EQ(system.calls(Call::closeFile), 1);
    EXPECT_EQ(system.filesOpen(), 0);

    Opened input = system.openForReading("out.txt");
    ASSERT_EQ(input.error, 0);
    {
        // Only the handle is passed; input stays the owner and has to outlive the stream.
        TextStream lent(LentFile{input.file.get()}, system);
        EXPECT_EQ(allLines(lent), (std::vector<std::string>{"a", ""}));
        lent.close();
    }
    // Still the writer's one close: neither lent.close() nor the end of the stream closed the
    // borrowed file.
    EXPECT_EQ(system.calls(Call::closeFile), 1);
    EXPECT_TRUE(input.file.isOpen());
    EXPECT_EQ(input.file.close(), 0);
    EXPECT_EQ(system.filesOpen(), 0);
}

}  // namespace

namespace {

// Random text made mostly of line ends, CRs and 0x1A near the block edges.
std::string randomText(std::mt19937& random) {
    // CR stands twice, so it is drawn two times in seven. The array has no closing NUL, so its
    // sizeof is the count of characters.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', ' ', '\0'};
    std::string raw(std::uniform_int_distribution<std::size_t>(0, 2 * blockSize + 3)(random), 'x');
    for (char& c : raw) c = alphabet[random() % sizeof alphabet];
    // Sets a CR just before each edge and a line feed or a letter on it: at 65535 and 65536 first,
    // then at 131070 and 131071. The limit of size + 2 lets the loop reach an edge just past the
    // text, so that a CR can also be its last byte; the two checks inside guard each index.
    for (std::size_t edge = blockSize; edge < raw.size() + 2; edge += blockSize - 1) {
        if (edge - 1 < raw.size()) raw[edge - 1] = '\r';
        if (edge < raw.size()) raw[edge] = random() % 2 ? '\n' : 'c';
    }
    // One text in four gets a 0x1A at a random place, which hides everything after it from the
    // readers.
    if (random() % 4 == 0 && !raw.empty()) raw[random() % raw.size()] = '\x1A';
    return raw;
}

}  // namespace

TEST(TextStreamRandom, LinesAndCharactersFollowTextMode) {
    System system;
    // The fixed seed gives the same texts on each run, so a failing round can be repeated by its
    // number.
    std::mt19937 random(20261215);
    for (int round = 0; round < 60; ++round) {
        ScratchDir dir;
        const std::string raw = randomText(random);
        writeBytes("in.txt", raw);
        const std::string expected = textModeOf(raw);

        TextStream chars("in.txt", system);
        std::string byChars;
        char c;
        while (chars.get(c)) byChars += c;
        ASSERT_EQ(byChars, expected) << "round " << round;

        TextStream lines("in.txt", system);
        std::string byLines;
        // Each line gets a line feed, one too many in all: "ab\n" reads as "ab" and "", which join
        // to "ab\n\n". There is at least one line even for an empty text, so pop_back() has
        // something to remove.
        for (const std::string& line : allLines(lines)) byLines += line + '\n';
        byLines.pop_back();  // the last line has no line end of its own
        ASSERT_EQ(byLines, expected) << "round " << round;
    }
}
