#include "app/console/key.h"

#include <gtest/gtest.h>

#include "key_printer.h"

namespace {

// A key with a prefix and a character with the same code are different
// keys: F1 (0, 59) is no ';' (59), and Up (224, 72) no 'H' (72).
TEST(Key, APrefixMakesAnotherKey) {
    EXPECT_NE(Key::withPrefix(0, 59), Key::character(59));
    EXPECT_NE(Key::withPrefix(224, 72), Key::character(72));
    EXPECT_NE(Key::withPrefix(0, 72), Key::withPrefix(224, 72));
    EXPECT_EQ(Key::withPrefix(224, 72), Key::withPrefix(224, 72));
    EXPECT_EQ(Key::character(59), Key::character(59));
}

TEST(Key, GivesBackItsCodes) {
    const Key up = Key::withPrefix(224, 72);
    EXPECT_TRUE(up.hasPrefix());
    EXPECT_FALSE(up.isCharacter());
    EXPECT_EQ(up.prefix(), 224);
    EXPECT_EQ(up.code(), 72);
    const Key f1 = Key::withPrefix(0, 59);
    EXPECT_TRUE(f1.hasPrefix());
    EXPECT_EQ(f1.prefix(), 0);
    EXPECT_EQ(f1.code(), 59);
    const Key backspace = Key::character(8);
    EXPECT_TRUE(backspace.isCharacter());
    EXPECT_FALSE(backspace.hasPrefix());
    EXPECT_EQ(backspace.code(), 8);
    EXPECT_EQ(Key::character(255).code(), 255);
}

// The end of the keys is no key at all: not the character 0 (a terminal
// sends it for Ctrl-Space), not the prefix 0 with the second code 0 (an
// Alt chord of a key without a code), not -1 or any other code.
TEST(Key, NoMoreKeysIsNoKey) {
    EXPECT_FALSE(Key::noMoreKeys.isCharacter());
    EXPECT_FALSE(Key::noMoreKeys.hasPrefix());
    for (int code = 0; code <= 255; ++code) {
        EXPECT_NE(Key::noMoreKeys, Key::character(code)) << code;
        EXPECT_NE(Key::noMoreKeys, Key::withPrefix(0, code)) << code;
        EXPECT_NE(Key::noMoreKeys, Key::withPrefix(224, code)) << code;
    }
    EXPECT_EQ(Key::noMoreKeys, Key::noMoreKeys);
}

}  // namespace
