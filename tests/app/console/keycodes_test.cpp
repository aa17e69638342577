#include "app/console/keycodes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The codes a Windows console program reads (with _getch) for keys that
// have no character of their own, as the C runtime's documentation lists
// them: the prefix, then the second code for the key alone, with Shift,
// with Ctrl and with Alt. Written out here on their own, so that a slip in
// the program's table cannot hide behind the same slip in its test.
struct Documented {
    const char* name;
    SpecialKey key;
    int codes[4][2];  // none, shift, ctrl, alt: {prefix, code}
};

const std::vector<Documented> documentedKeys = {
    {"up", SpecialKey::up, {{224, 72}, {224, 72}, {224, 141}, {0, 152}}},
    {"down", SpecialKey::down, {{224, 80}, {224, 80}, {224, 145}, {0, 154}}},
    {"left", SpecialKey::left, {{224, 75}, {224, 75}, {224, 115}, {0, 155}}},
    {"right", SpecialKey::right, {{224, 77}, {224, 77}, {224, 116}, {0, 157}}},
    {"home", SpecialKey::home, {{224, 71}, {224, 71}, {224, 119}, {0, 151}}},
    {"end", SpecialKey::end, {{224, 79}, {224, 79}, {224, 117}, {0, 159}}},
    {"page up", SpecialKey::pageUp, {{224, 73}, {224, 73}, {224, 134}, {0, 153}}},
    {"page down", SpecialKey::pageDown, {{224, 81}, {224, 81}, {224, 118}, {0, 161}}},
    {"insert", SpecialKey::insert, {{224, 82}, {224, 82}, {224, 146}, {0, 162}}},
    {"delete", SpecialKey::remove, {{224, 83}, {224, 83}, {224, 147}, {0, 163}}},
    {"F1", SpecialKey::f1, {{0, 59}, {0, 84}, {0, 94}, {0, 104}}},
    {"F2", SpecialKey::f2, {{0, 60}, {0, 85}, {0, 95}, {0, 105}}},
    {"F3", SpecialKey::f3, {{0, 61}, {0, 86}, {0, 96}, {0, 106}}},
    {"F4", SpecialKey::f4, {{0, 62}, {0, 87}, {0, 97}, {0, 107}}},
    {"F5", SpecialKey::f5, {{0, 63}, {0, 88}, {0, 98}, {0, 108}}},
    {"F6", SpecialKey::f6, {{0, 64}, {0, 89}, {0, 99}, {0, 109}}},
    {"F7", SpecialKey::f7, {{0, 65}, {0, 90}, {0, 100}, {0, 110}}},
    {"F8", SpecialKey::f8, {{0, 66}, {0, 91}, {0, 101}, {0, 111}}},
    {"F9", SpecialKey::f9, {{0, 67}, {0, 92}, {0, 102}, {0, 112}}},
    {"F10", SpecialKey::f10, {{0, 68}, {0, 93}, {0, 103}, {0, 113}}},
    {"F11", SpecialKey::f11, {{224, 133}, {224, 135}, {224, 137}, {224, 139}}},
    {"F12", SpecialKey::f12, {{224, 134}, {224, 136}, {224, 138}, {224, 140}}},
};

constexpr Modifier modifiers[] = {Modifier::none, Modifier::shift, Modifier::ctrl, Modifier::alt};
constexpr const char* modifierNames[] = {"", "shift-", "ctrl-", "alt-"};

std::string pair(Key key) {
    if (!key.hasPrefix()) return "one code " + std::to_string(key.code());
    return std::to_string(key.prefix()) + "," + std::to_string(key.code());
}

std::string pair(int prefix, int code) { return std::to_string(prefix) + "," + std::to_string(code); }

TEST(KeyCodes, SpecialKeysGiveTheConsolesDocumentedCodes) {
    for (const Documented& d : documentedKeys)
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(pair(specialKeyCodes(d.key, modifiers[m])), pair(d.codes[m][0], d.codes[m][1]))
                << modifierNames[m] << d.name;
}

TEST(KeyCodes, NumberPadEditingKeysHaveThePrefixZero) {
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::up, Modifier::none, false)), pair(0, 72));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::remove, Modifier::ctrl, false)), pair(0, 147));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::home, Modifier::alt, false)), pair(0, 151));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::f1, Modifier::none, false)), pair(0, 59));
}

TEST(KeyCodes, TabIsACharacterAloneAndTwoCodesWithAModifier) {
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::tab, Modifier::none)), pair(Key::character(9)));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::tab, Modifier::shift)), pair(0, 15));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::tab, Modifier::ctrl)), pair(0, 148));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::tab, Modifier::alt)), pair(0, 165));
}

// Alt with a key that types a character gives 0 and the key's scan code,
// the same for the key's plain and shifted characters.
TEST(KeyCodes, AltChordsGiveTheKeysScanCode) {
    struct Chord {
        std::string characters;
        int code;
    };
    const std::vector<Chord> chords = {
        {"qQ", 16}, {"wW", 17}, {"eE", 18}, {"rR", 19}, {"tT", 20}, {"yY", 21}, {"uU", 22}, {"iI", 23},
        {"oO", 24}, {"pP", 25}, {"[{", 26}, {"]}", 27}, {"aA", 30}, {"sS", 31}, {"dD", 32}, {"fF", 33},
        {"gG", 34}, {"hH", 35}, {"jJ", 36}, {"kK", 37}, {"lL", 38}, {";:", 39}, {"'\"", 40}, {"`~", 41},
        {"\\|", 43}, {"zZ", 44}, {"xX", 45}, {"cC", 46}, {"vV", 47}, {"bB", 48}, {"nN", 49}, {"mM", 50},
        {",<", 51}, {".>", 52}, {"/?", 53}, {" ", 57}, {"1!", 120}, {"2@", 121}, {"3#", 122}, {"4$", 123},
        {"5%", 124}, {"6^", 125}, {"7&", 126}, {"8*", 127}, {"9(", 128}, {"0)", 129}, {"-_", 130},
        {"=+", 131}, {"\x1b", 1}, {"\b\x7f", 14}, {"\r\n", 28},
        // Ctrl and Alt with a letter: the letter's code.
        {"\x01", 30}, {"\x11", 16}, {"\x1a", 44},
    };
    for (const Chord& chord : chords)
        for (const char c : chord.characters)
            EXPECT_EQ(pair(altChordCodes(static_cast<unsigned char>(c))), pair(0, chord.code))
                << "alt with character " << static_cast<int>(static_cast<unsigned char>(c));
    EXPECT_EQ(pair(altChordCodes('\t')), pair(0, 165));
}

}  // namespace
