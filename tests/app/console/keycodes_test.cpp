/*
 * Compares the codes that specialKeyCodes and altChordCodes give with literal expected values. For
 * keys without a character, a table row names the press as text, pressed turns that text into a
 * key and a modifier, and the codes they give are compared with the row's. Both sides go through
 * pair first, so a failure shows readable codes. Alt chords have a table of their own.
 */
#include "app/console/keycodes.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The codes a Windows console program reads (with _getch) for keys that
// have no character of their own, as the C runtime's documentation lists
// them: each key as pressed, the prefix, and the second code.
struct Press {
    const char* keys;  // "Ctrl+Right": Shift, Ctrl or Alt, then the key
    int prefix;
    int code;
};

// Shift changes nothing for the arrow and editing keys, but gives function keys codes of their
// own. F1 to F10 count up within each modifier: Ctrl+F5 is 94 + 4 = 98. F11 and F12 have the
// prefix 224 and go up by two per modifier. Ctrl+PageUp and F12 share 224,134, so the table can be
// checked only from key to codes, not back.
const Press presses[] = {
    {"Up", 224, 72}, {"Shift+Up", 224, 72}, {"Ctrl+Up", 224, 141}, {"Alt+Up", 0, 152},
    {"Down", 224, 80}, {"Shift+Down", 224, 80}, {"Ctrl+Down", 224, 145}, {"Alt+Down", 0, 154},
    {"Left", 224, 75}, {"Shift+Left", 224, 75}, {"Ctrl+Left", 224, 115}, {"Alt+Left", 0, 155},
    {"Right", 224, 77}, {"Shift+Right", 224, 77}, {"Ctrl+Right", 224, 116}, {"Alt+Right", 0, 157},
    {"Home", 224, 71}, {"Shift+Home", 224, 71}, {"Ctrl+Home", 224, 119}, {"Alt+Home", 0, 151},
    {"End", 224, 79}, {"Shift+End", 224, 79}, {"Ctrl+End", 224, 117}, {"Alt+End", 0, 159},
    {"PageUp", 224, 73}, {"Shift+PageUp", 224, 73}, {"Ctrl+PageUp", 224, 134}, {"Alt+PageUp", 0, 153},
    {"PageDown", 224, 81}, {"Shift+PageDown", 224, 81}, {"Ctrl+PageDown", 224, 118}, {"Alt+PageDown", 0, 161},
    {"Insert", 224, 82}, {"Shift+Insert", 224, 82}, {"Ctrl+Insert", 224, 146}, {"Alt+Insert", 0, 162},
    {"Delete", 224, 83}, {"Shift+Delete", 224, 83}, {"Ctrl+Delete", 224, 147}, {"Alt+Delete", 0, 163},
    {"F1", 0, 59}, {"Shift+F1", 0, 84}, {"Ctrl+F1", 0, 94}, {"Alt+F1", 0, 104},
    {"F2", 0, 60}, {"Shift+F2", 0, 85}, {"Ctrl+F2", 0, 95}, {"Alt+F2", 0, 105},
    {"F3", 0, 61}, {"Shift+F3", 0, 86}, {"Ctrl+F3", 0, 96}, {"Alt+F3", 0, 106},
    {"F4", 0, 62}, {"Shift+F4", 0, 87}, {"Ctrl+F4", 0, 97}, {"Alt+F4", 0, 107},
    {"F5", 0, 63}, {"Shift+F5", 0, 88}, {"Ctrl+F5", 0, 98}, {"Alt+F5", 0, 108},
    {"F6", 0, 64}, {"Shift+F6", 0, 89}, {"Ctrl+F6", 0, 99}, {"Alt+F6", 0, 109},
    {"F7", 0, 65}, {"Shift+F7", 0, 90}, {"Ctrl+F7", 0, 100}, {"Alt+F7", 0, 110},
    {"F8", 0, 66}, {"Shift+F8", 0, 91}, {"Ctrl+F8", 0, 101}, {"Alt+F8", 0, 111},
    {"F9", 0, 67}, {"Shift+F9", 0, 92}, {"Ctrl+F9", 0, 102}, {"Alt+F9", 0, 112},
    {"F10", 0, 68}, {"Shift+F10", 0, 93}, {"Ctrl+F10", 0, 103}, {"Alt+F10", 0, 113},
    {"F11", 224, 133}, {"Shift+F11", 224, 135}, {"Ctrl+F11", 224, 137}, {"Alt+F11", 224, 139},
    {"F12", 224, 134}, {"Shift+F12", 224, 136}, {"Ctrl+F12", 224, 138}, {"Alt+F12", 224, 140},
};

// The key and modifier a press names; false when it names none.
bool pressed(std::string keys, SpecialKey& key, Modifier& modifier) {
    modifier = Modifier::none;
    const std::pair<const char*, Modifier> held[] = {
        {"Shift+", Modifier::shift}, {"Ctrl+", Modifier::ctrl}, {"Alt+", Modifier::alt}};
    // Cuts the modifier off the front, so that only the key's name is left to look up:
    // "Ctrl+Right" gives ctrl and "Right". With two modifiers in this order, the later one would
    // win.
    for (const auto& [prefix, m] : held)
        if (keys.starts_with(prefix)) {
            modifier = m;
            keys.erase(0, std::string(prefix).size());
        }
    const std::pair<const char*, SpecialKey> named[] = {
        {"Up", SpecialKey::up}, {"Down", SpecialKey::down}, {"Left", SpecialKey::left},
        {"Right", SpecialKey::right}, {"Home", SpecialKey::home}, {"End", SpecialKey::end},
        {"PageUp", SpecialKey::pageUp}, {"PageDown", SpecialKey::pageDown}, {"Insert", SpecialKey::insert},
        {"Delete", SpecialKey::remove}};
    for (const auto& [name, k] : named)
        if (keys == name) {
            key = k;
            return true;
        }
    // A lone "F" is refused here, because stoi throws when it finds no digits.
    if (keys.size() < 2 || keys[0] != 'F') return false;
    const int n = std::stoi(keys.substr(1));
    // Keeps functionKey to the numbers 1 to 12.
    if (n < 1 || n > 12) return false;
    key = functionKey(n);
    return true;
}

// A key without a prefix gets a different form of text, so character 72 ("one code 72") can't pass
// for the pair 0,72.
std::string pair(Key key) {
    if (!key.hasPrefix()) return "one code " + std::to_string(key.code());
    return std::to_string(key.prefix()) + "," + std::to_string(key.code());
}

std::string pair(int prefix, int code) { return std::to_string(prefix) + "," + std::to_string(code); }

TEST(KeyCodes, SpecialKeysGiveTheConsolesDocumentedCodes) {
    for (const Press& press : presses) {
        SpecialKey key{};
        Modifier modifier{};
        // An assertion that ends the test, since key would not hold the row's key after a failed
        // lookup. The check of the codes below lets the remaining rows run.
        ASSERT_TRUE(pressed(press.keys, key, modifier)) << press.keys;
        EXPECT_EQ(pair(specialKeyCodes(key, modifier)), pair(press.prefix, press.code)) << press.keys;
    }
}

// The false in the third place changes 224 to 0 and leaves the second code: Up is 0,72 here and
// 224,72 in the table. Alt+Home and F1 have the prefix 0 either way.
TEST(KeyCodes, NumberPadEditingKeysHaveThePrefixZero) {
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::up, Modifier::none, false)), pair(0, 72));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::remove, Modifier::ctrl, false)), pair(0, 147));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::home, Modifier::alt, false)), pair(0, 151));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::f1, Modifier::none, false)), pair(0, 59));
}

// The expected value for Tab alone is built from a Key, because the pair of two numbers can't
// express a code without a prefix.
TEST(KeyCodes, TabIsACharacterAloneAndTwoCodesWithAModifier) {
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::tab, Modifier::none)), pair(Key::character(9)));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::tab, Modifier::shift)), pair(0, 15));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::tab, Modifier::ctrl)), pair(0, 148));
    EXPECT_EQ(pair(specialKeyCodes(SpecialKey::tab, Modifier::alt)), pair(0, 165));
}

// Alt with a key that types a character gives 0 and the key's scan code,
// the same for the key's plain and shifted characters.
TEST(KeyCodes, AltChordsGiveTheKeysScanCode) {
    // Every character in the string is tried by itself and must give the same code.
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
    // The cast to unsigned char keeps a character's code from turning negative where char is
    // signed, and the second cast prints it as a number, readable for control characters too.
    for (const Chord& chord : chords)
        for (const char c : chord.characters)
            EXPECT_EQ(pair(altChordCodes(static_cast<unsigned char>(c))), pair(0, chord.code))
                << "alt with character " << static_cast<int>(static_cast<unsigned char>(c));
    EXPECT_EQ(pair(altChordCodes('\t')), pair(0, 165));
}

}  // namespace
