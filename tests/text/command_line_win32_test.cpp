// The quoted argument read back by Windows' own splitter, which follows
// the same rules as the C runtime's.

#include <random>
#include <string>
#include <vector>
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "text/command_line.h"

namespace {

// Widens each byte to one wchar_t and narrows it back, which keeps the text only while it is
// ASCII. The system returns the array and its strings as one block, so a single LocalFree releases
// them after the copies are made.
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
        // The splitter reads the first word, the program name, without backslash escapes, so the
        // argument under test has to come second.
        const std::vector<std::string> split = splitBySystem("bini " + quotedArgument(argument));
        ASSERT_EQ(split, (std::vector<std::string>{"bini", argument})) << argument;
    }
}

}  // namespace
