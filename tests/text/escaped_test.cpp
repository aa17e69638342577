#include "text/escaped.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    std::string given;
    std::string shown;
};

std::string escaped(const std::string& text) {
    std::string out;
    appendEscaped(out, text);
    return out;
}

// Each case is told as holding a control character exactly when its shown
// form differs from what was given.
TEST(Escaping, ShowsEveryControlCharacterAndNothingElse) {
    const std::vector<EscapeCase> cases = {
        // C0 and DEL.
        {"Sub items", "Sub items"},
        {"Sub\x1b[2Jx", "Sub\\x1b[2Jx"},
        {"a\rb\tc\nd\a\b\v\f", "a\\rb\\tc\\nd\\a\\b\\v\\f"},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        // C1 in UTF-8, U+0080 to U+009F; U+00A0 and beyond stay.
        {"x\xc2\x9b" "2Jy", "x\\xc2\\x9b" "2Jy"},
        {"\xc2\x80\xc2\x85\xc2\x9f", "\\xc2\\x80\\xc2\\x85\\xc2\\x9f"},
        {"\xc2\xa0\xc2\xa9\xc3\x9f", "\xc2\xa0\xc2\xa9\xc3\x9f"},
        // A raw 0x80 to 0x9F that is no part of a valid sequence; other raw
        // bytes (a Latin-1 name on Linux) stay.
        {"x\x9b" "2Jy", "x\\x9b" "2Jy"},
        {"\x80\x9f", "\\x80\\x9f"},
        {"Caf\xe9 \xa0\xff", "Caf\xe9 \xa0\xff"},
        // Sequences cut short, overlong, a surrogate or beyond U+10FFFF:
        // their bytes are taken one by one.
        {"\xe2\x9b", "\xe2\\x9b"},
        {"\xc0\x9b", "\xc0\\x9b"},
        {"\xe0\x80\x9b", "\xe0\\x80\\x9b"},
        {"\xed\xa0\x80", "\xed\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80"},
        {"\xd0", "\xd0"},
        // Names in other alphabets, whose sequences hold bytes 0x80 to 0x9F
        // (Л is D0 9B, П is D0 9F, 日 is E6 97 A5): byte for byte as they are.
        {"\xd0\x9b\xd0\xb8\xd0\xbd\xd0\xb8\xd1\x8f \xd0\x9f", "\xd0\x9b\xd0\xb8\xd0\xbd\xd0\xb8\xd1\x8f \xd0\x9f"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
        {"Caf\xc3\xa9 Zo\xc3\xab \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1",
         "Caf\xc3\xa9 Zo\xc3\xab \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1"},
        {"\xf0\x9d\x84\x9e \xef\xbf\xbd \xe2\x80\x9b", "\xf0\x9d\x84\x9e \xef\xbf\xbd \xe2\x80\x9b"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(escaped(c.given), c.shown) << testing::PrintToString(c.given);
        EXPECT_EQ(holdsControlCharacter(c.given), c.given != c.shown) << testing::PrintToString(c.given);
    }
}

}  // namespace
