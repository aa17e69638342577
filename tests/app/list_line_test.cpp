// The split of a list line at its first whitespace character, and how a
// line without one ends the run: through the end handed to the split, and
// with the program's own end, exit status 1 and the index message.

#include "app/list_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/apstring.h"

namespace {

struct Ended {
    std::int32_t index;
    std::string line;
};

[[noreturn]] void throwEnd(std::int32_t index, const apstring& line) { throw Ended{index, std::string(line.view())}; }

TEST(ListLine, SplitsAtTheFirstWhitespace) {
    struct Split {
        std::string line;
        std::string folder;
        std::string name;
    };
    const std::vector<Split> splits = {
        {"Sub items", "Sub", "items"},
        {"Sub\tmore items", "Sub", "more items"},
        {" items", "", "items"},
        {"Sub ", "Sub", ""},
        {"a\r\vb", "a", "\vb"},
        {std::string("S\0b c", 5), std::string("S\0b", 3), "c"},
    };
    for (const Split& s : splits) {
        apstring line;
        line.appendChars(s.line);
        apstring folder;
        apstring name;
        splitListLine(line, folder, name, throwEnd);
        EXPECT_EQ(folder.view(), s.folder) << s.line;
        EXPECT_EQ(name.view(), s.name) << s.line;
    }
}

// The end is given the index the split failed at and the line, and the
// pair it would have filled stays as it was.
TEST(ListLine, ALineWithoutWhitespaceGoesToTheEnd) {
    for (const std::string text : {"Subitems", "x", "Caf\xC3\xA9\x1b[2J"}) {
        apstring line;
        line.appendChars(text);
        apstring folder("before");
        apstring name("before");
        try {
            splitListLine(line, folder, name, throwEnd);
            ADD_FAILURE() << text << " was split";
        } catch (const Ended& end) {
            EXPECT_EQ(end.index, static_cast<std::int32_t>(text.size())) << text;
            EXPECT_EQ(end.line, text);
        }
        EXPECT_EQ(folder.view(), "before");
        EXPECT_EQ(name.view(), "before");
    }
}

// The program's own end, in a child process: the message with the line's
// control characters escaped, and exit status 1.
TEST(ListLine, TheProgramsEndExitsWithStatusOne) {
    apstring line("Sub\x1b[2J");
    apstring folder;
    apstring name;
    EXPECT_EXIT(splitListLine(line, folder, name), testing::ExitedWithCode(1),
                "^index out of range: 7 string: Sub\\\\x1b\\[2J\n$");
}

}  // namespace
