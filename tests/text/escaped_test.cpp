#include "text/escaped.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    const char* given;
    const char* shown;
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << testing::PrintToString(std::string(c.given)); }

std::string escaped(const std::string& text) {
    std::string out;
    appendEscaped(out, text);
    return out;
}

class Escaping : public testing::TestWithParam<EscapeCase> {};

// Each case is told as holding a control character exactly when its shown
// form differs from what was given.
TEST_P(Escaping, ShowsEveryControlCharacterAndNothingElse) {
    const std::string given = GetParam().given;
    EXPECT_EQ(escaped(given), GetParam().shown);
    EXPECT_EQ(holdsControlCharacter(given), given != GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Text, Escaping, testing::Values(
    // C0 and DEL, as before.
    EscapeCase{"Sub items", "Sub items"},
    EscapeCase{"Sub\x1b[2Jx", "Sub\\x1b[2Jx"},
    EscapeCase{"a\rb\tc\nd\a\b\v\f", "a\\rb\\tc\\nd\\a\\b\\v\\f"},
    EscapeCase{"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
    // C1 in UTF-8, U+0080 to U+009F; U+00A0 and beyond stay.
    EscapeCase{"x\xc2\x9b" "2Jy", "x\\xc2\\x9b" "2Jy"},
    EscapeCase{"\xc2\x80\xc2\x85\xc2\x9f", "\\xc2\\x80\\xc2\\x85\\xc2\\x9f"},
    EscapeCase{"\xc2\xa0\xc2\xa9\xc3\x9f", "\xc2\xa0\xc2\xa9\xc3\x9f"},
    // A raw 0x80 to 0x9F that is no part of a valid sequence; other raw
    // bytes (a Latin-1 name on Linux) stay.
    EscapeCase{"x\x9b" "2Jy", "x\\x9b" "2Jy"},
    EscapeCase{"\x80\x9f", "\\x80\\x9f"},
    EscapeCase{"Caf\xe9 \xa0\xff", "Caf\xe9 \xa0\xff"},
    // Sequences cut short, overlong, a surrogate or beyond U+10FFFF: their
    // bytes are taken one by one.
    EscapeCase{"\xe2\x9b", "\xe2\\x9b"},
    EscapeCase{"\xc0\x9b", "\xc0\\x9b"},
    EscapeCase{"\xe0\x80\x9b", "\xe0\\x80\\x9b"},
    EscapeCase{"\xed\xa0\x80", "\xed\xa0\\x80"},
    EscapeCase{"\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80"},
    EscapeCase{"\xd0", "\xd0"},
    // Names in other alphabets, whose sequences hold bytes 0x80 to 0x9F
    // (Л is D0 9B, П is D0 9F): byte for byte as they are.
    EscapeCase{"\xd0\x9b\xd0\xb8\xd0\xbd\xd0\xb8\xd1\x8f \xd0\x9f", "\xd0\x9b\xd0\xb8\xd0\xbd\xd0\xb8\xd1\x8f \xd0\x9f"},
    EscapeCase{"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
    EscapeCase{"Caf\xc3\xa9 Zo\xc3\xab \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1", "Caf\xc3\xa9 Zo\xc3\xab \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1"},
    EscapeCase{"\xf0\x9d\x84\x9e \xef\xbf\xbd \xe2\x80\x9b", "\xf0\x9d\x84\x9e \xef\xbf\xbd \xe2\x80\x9b"}));

}  // namespace
