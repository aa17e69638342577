// The quoted argument read back by Windows' own splitter, which follows
// the same rules as the C runtime's; and the program's own split, which
// agrees with the system's wherever no quote is escaped and no two quotes
// touch (where they differ, see command_line.h).

#include <random>
#include <string>
#include <vector>
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "system/command_line.h"

namespace {

std::vector<std::string> splitBySystem(const std::string& commandLine) {
    std::wstring wide(commandLine.begin(), commandLine.end());  // ASCII only
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> split;
    for (int i = 0; i < count; ++i) {
        std::wstring argument = arguments[i];
        split.emplace_back(argument.begin(), argument.end());
    }
    ::LocalFree(arguments);
    return split;
}

TEST(QuotedArgument, ComesBackWholeFromTheSystemSplit) {
    std::mt19937 random(6);
    const char alphabet[] = {'a', ' ', '\\', '"', '\t', '&', '^', '%', '-'};
    for (int round = 0; round < 2000; ++round) {
        std::string argument(random() % 12, 'a');
        for (char& c : argument) c = alphabet[random() % sizeof alphabet];
        const std::vector<std::string> split = splitBySystem("bini " + quotedArgument(argument));
        ASSERT_EQ(split, (std::vector<std::string>{"bini", argument})) << argument;
    }
}

// Random lines of blanks, backslashes, quotes and letters, each kept where
// the two readings are meant to agree.
TEST(SplitCommandLine, AgreesWithTheSystemWhereNoQuoteIsEscaped) {
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', ' ', '\t', '\\', '\\', '"', ':'};
    int compared = 0;
    for (int round = 0; round < 20000 && compared < 2000; ++round) {
        std::string line = random() % 2 ? "\"C:\\My Games\\brannoway.exe\" " : "brannoway.exe ";
        const std::size_t start = line.size();
        for (std::size_t n = random() % 16; n > 0; --n) line += alphabet[random() % sizeof alphabet];
        bool known = true;
        std::size_t backslashes = 0;
        for (std::size_t i = start; i < line.size(); ++i) {
            if (line[i] == '\\') {
                ++backslashes;
                continue;
            }
            if (line[i] == '"' && (backslashes % 2 == 1 || (i + 1 < line.size() && line[i + 1] == '"'))) known = false;
            backslashes = 0;
        }
        if (!known) continue;
        ++compared;
        std::vector<std::string> bySystem = splitBySystem(line);
        bySystem.erase(bySystem.begin());  // the program's name
        ASSERT_EQ(splitCommandLine(line), bySystem) << line;
    }
    EXPECT_EQ(compared, 2000);
}

}  // namespace
