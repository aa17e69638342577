#include "text/text_mode.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct LineCase {
    const char* name;
    std::string line;    // up to and with its line feed
    std::size_t length;  // of its text
};

// A line's text is what comes before its LF or its CR LF; a CR before the
// line's start is no part of its end, and a lone CR inside stays.
TEST(TextMode, LineTextEndsBeforeItsLineEnd) {
    const std::vector<LineCase> cases = {
        {"lf", "abc\n", 3},
        {"cr lf", "abc\r\n", 3},
        {"empty", "\n", 0},
        {"empty with cr lf", "\r\n", 0},
        {"lone cr inside", "a\rb\n", 3},
        {"two crs", "a\r\r\n", 2},
    };
    for (const LineCase& c : cases) {
        const char* const start = c.line.data();
        const char* const lineFeed = start + c.line.size() - 1;
        EXPECT_EQ(beforeLineEnd(start, lineFeed) - start, static_cast<std::ptrdiff_t>(c.length)) << c.name;
    }
    // The CR of the line before stays with it.
    const std::string text = "a\r\n";
    EXPECT_EQ(beforeLineEnd(text.data() + 2, text.data() + 2), text.data() + 2);
}

TEST(TextMode, CrLfIsOnlyACrWithItsLineFeedInReach) {
    const std::string text = "\r\n\r";
    EXPECT_TRUE(isCrLf(text.data(), text.data() + 2));
    EXPECT_FALSE(isCrLf(text.data(), text.data() + 1));  // the LF not read yet
    EXPECT_FALSE(isCrLf(text.data() + 1, text.data() + 3));
    EXPECT_FALSE(isCrLf(text.data() + 2, text.data() + 3));
}

TEST(TextMode, TextEndsAtTheFirstEndOfTextByte) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"abc", 3}, {"", 0}, {"\x1a", 0}, {"ab\x1a" "c\x1a", 2}, {std::string("a\0\x1a", 3), 2},
    };
    for (const auto& [text, length] : cases) {
        const char* const begin = text.data();
        EXPECT_EQ(endOfTextIn(begin, begin + text.size()) - begin, static_cast<std::ptrdiff_t>(length)) << text;
    }
}

TEST(TextMode, WhitespaceIsTheCLocalesSixAlone) {
    for (int c = -128; c < 128; ++c) {
        const bool expected = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        EXPECT_EQ(isWhitespace(static_cast<char>(c)), expected) << c;
    }
}

}  // namespace
