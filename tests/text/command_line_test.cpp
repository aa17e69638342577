#include "text/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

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

}  // namespace
