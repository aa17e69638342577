/*
 * Tests the quoting of one argument and the splitting of a whole command line, first with tables
 * of exact results and then together: random arguments are quoted, joined and split again. The
 * split drops the program's name and follows its own rule for backslashes before a quote, so the
 * two undo each other only for arguments without a quote.
 */
#include "system/command_line.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Backslashes are doubled only in a run that meets a quote, and a quote inside gets one more. So
// a\"b, with one backslash, comes out with 2 + 1 = 3 before its quote.
TEST(QuotedArgument, EscapesOnlyWhatTheSplitWouldTake) {
    struct Case {
        std::string argument;
        std::string quoted;
    };
    const std::vector<Case> cases = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"two words", R"("two words")"},
        {R"(C:\Program Files\x.ini)", R"("C:\Program Files\x.ini")"},  // lone backslashes stay
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\"b)", R"("a\\\"b")"},           // backslash before a quote: doubled, quote escaped
        {R"(a\\"b)", R"("a\\\\\"b")"},
        {R"(folder\)", R"("folder\\")"},      // before the closing quote: doubled
        {R"(folder\\)", R"("folder\\\\")"},
        {R"(\\server\share)", R"("\\server\share")"},
        {"& ^ % -x |<>", R"("& ^ % -x |<>")"},  // no command interpreter: nothing to escape
    };
    for (const Case& c : cases) EXPECT_EQ(quotedArgument(c.argument), c.quoted) << c.argument;
}

TEST(SplitCommandLine, TakesWhatTheUserMeant) {
    using Arguments = std::vector<std::string>;
    struct Case {
        std::string commandLine;
        Arguments arguments;
    };
    // A run of backslashes before a quote gives half its number, rounded up, and the quote still
    // opens or closes: 1 or 2 give one, 3 or 4 give two. No quote ever ends up in an argument.
    const std::vector<Case> cases = {
        {"b.exe", {}},
        {"b.exe --batch --data-root x", {"--batch", "--data-root", "x"}},
        {R"(b.exe --data-root "C:\Program Files (x86)\DATA")", {"--data-root", R"(C:\Program Files (x86)\DATA)"}},
        // cmd's closing \" of a folder: the backslash stays, the quote closes.
        {R"(b.exe --data-root "C:\x y\DATA\" --batch)", {"--data-root", R"(C:\x y\DATA\)", "--batch"}},
        {R"(b.exe --data-root "C:\x y\DATA\\" --batch)", {"--data-root", R"(C:\x y\DATA\)", "--batch"}},
        {R"(b.exe --data-root="C:\x y\DATA\" --batch)", {R"(--data-root=C:\x y\DATA\)", "--batch"}},
        {R"(b.exe "C:\x y\DATA\")", {R"(C:\x y\DATA\)"}},  // at the end of the line
        {R"(b.exe a\\\"b" a\\\\"b")", {R"(a\\b)", R"(a\\b)"}},  // 3 and 4 before a quote: 2 each
        {R"(b.exe \\server\share\ C:\DATA\)", {R"(\\server\share\)", R"(C:\DATA\)"}},  // not before a quote
        {R"(b.exe a"b c"d)", {"ab cd"}},
        {R"(b.exe "" x "")", {"", "x", ""}},
        {R"(b.exe "a""b")", {"ab"}},  // a quote in quotes closes them
        {"b.exe\t--batch\t \t--data-root\tx", {"--batch", "--data-root", "x"}},
        {"b.exe --batch   ", {"--batch"}},
        {"b.exe    ", {}},
        {"b.exe \"open to the end", {"open to the end"}},
        {R"("C:\Program Files\b.exe" --batch)", {"--batch"}},
        {R"("C:\Program Files\b.exe\" --batch)", {"--batch"}},  // the name: no backslash escapes
        {R"("C:\Program Files\b.exe"--batch)", {"--batch"}},
        {R"(C:\Games\b.exe --batch)", {"--batch"}},
        {"\"C:\\Games\\b.exe", {}},
        {"", {}},
        {"b.exe --data-root C:\\Sp\xc3\xa4tzle", {"--data-root", "C:\\Sp\xc3\xa4tzle"}},  // UTF-8 as it stands
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.commandLine), c.arguments) << c.commandLine;
}

TEST(SplitCommandLine, GivesBackEveryQuotedArgumentWithoutAQuote) {
    std::mt19937 random(30);
    // No quote here, since the split would drop it. A backslash at the end is the hard case:
    // quoting doubles the run and the split halves it again.
    const char alphabet[] = {'a', ' ', '\\', '\t', '-', '&', 'x'};
    for (int round = 0; round < 2000; ++round) {
        // Takes 0 to 3 arguments of 0 to 7 characters, so empty lists and empty arguments occur
        // too.
        std::vector<std::string> arguments(random() % 4);
        std::string commandLine = "b.exe";
        for (std::string& argument : arguments) {
            argument.assign(random() % 8, 'a');
            for (char& c : argument) c = alphabet[random() % sizeof alphabet];
            commandLine += " " + quotedArgument(argument);
        }
        ASSERT_EQ(splitCommandLine(commandLine), arguments) << commandLine;
    }
}

}  // namespace
