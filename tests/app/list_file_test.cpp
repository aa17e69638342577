// The list's lines as the run takes them: text-mode rules, the first empty
// line, byte-order marks, UTF-16 in either order, at any read size.

#include "app/list_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failing_system.h"
#include "test_support.h"
#include "text/textstream.h"

namespace {

std::vector<std::string> bytesOf(const std::vector<apstring>& lines) {
    std::vector<std::string> bytes;
    for (const apstring& line : lines) bytes.emplace_back(line.view());
    return bytes;
}

std::vector<std::string> listLines(const std::string& content, std::size_t blockSize) {
    writeBytes("filelist.txt", content);
    TextStream list("filelist.txt", theSystem(), blockSize);
    return bytesOf(readListLines(list));
}

// Each character as UTF-16 in the given order, after the order's mark.
std::string utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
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
    {"utf-16, lone surrogates and an odd last byte", utf16(u"a \xD834z\xDD1E", false) + "q",
     {"a \xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD"}},
    {"utf-16 nul stays", utf16(std::u16string(u"a \0b", 4), false), {std::string("a \0b", 4)}},
    {"utf-8, then other text after the empty line", "Caf\xC3\xA9 Zo\xC3\xAB\n\ncaf\xE9\n", {"Caf\xC3\xA9 Zo\xC3\xAB"}},
    // Without a mark, NUL bytes are kept as they are: no guess at UTF-16.
    {"nul bytes without a mark", std::string("S\0u\0b\0 \0i\0\n\0", 12),
     {std::string("S\0u\0b\0 \0i\0", 10), std::string("\0", 1)}},
};

TEST(ListFile, LinesAtAnyReadSize) {
    for (const Case& c : cases) {
        for (const std::size_t blockSize : {std::size_t{2}, std::size_t{3}, std::size_t{5}, TextStream::defaultBlockSize}) {
            ScratchDir dir;
            EXPECT_EQ(listLines(c.bytes, blockSize), c.lines) << c.name << ", blocks of " << blockSize;
        }
    }
}

// A list is read up to its first empty line and no further: the rest is
// never read, and a FIFO's or a pipe's later lines stay where they are.
TEST(ListFile, ReadsNothingAfterTheFirstEmptyLine) {
    ScratchDir dir;
    writeBytes("filelist.txt", "a b\n\n" + std::string(4000, 'x'));
    FailingSystem system(FailingSystem::Call::openForReading, 0, 0);
    TextStream list("filelist.txt", system, 4);
    EXPECT_EQ(bytesOf(readListLines(list)), std::vector<std::string>{"a b"});
    EXPECT_LE(system.calls(FailingSystem::Call::readFile), 2);
}

// A read that fails keeps the lines read before it, and the stream tells.
TEST(ListFile, ReadErrorKeepsTheLinesBeforeIt) {
    ScratchDir dir;
    writeBytes("filelist.txt", "a b\nc d\ne f\n");
    FailingSystem system(FailingSystem::Call::readFile, 3, 5);
    TextStream list("filelist.txt", system, 4);
    EXPECT_EQ(bytesOf(readListLines(list)), (std::vector<std::string>{"a b", "c d"}));
    EXPECT_EQ(list.error(), 5);
}

}  // namespace
