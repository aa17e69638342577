/*
 * Runs byte strings through terminal_keys::decodeKey and compares the resulting keys with the
 * expected codes. keysOf plays the terminal: it hands out bytes on request and collects keys until
 * the decoder reports noMoreKeys. The short helpers build expected keys without a prefix, with
 * prefix 224 or with prefix 0.
 */
#include "app/console/terminal_keys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/console/key.h"
#include "key_printer.h"

namespace {

constexpr int del = 127;

// Decodes all of bytes into keys as a terminal would deliver them: once
// the bytes run out, waits time out and the terminal is then gone.
using Keys = std::vector<terminal_keys::DecodedKey>;

Keys keysOf(const std::string& bytes, int erase = del) {
    std::size_t at = 0;
    // With the bytes used up, a wait of zero or more times out and a negative one reports the end.
    // "esc alone" expects key 27 under these answers.
    auto next = [&](int waitMs) {
        if (at < bytes.size()) return static_cast<int>(static_cast<unsigned char>(bytes[at++]));
        return waitMs >= 0 ? terminal_keys::timedOut : terminal_keys::noMoreBytes;
    };
    Keys keys;
    // An unknown sequence gives an empty optional, which differs from noMoreKeys, so it is
    // recorded and the loop goes on.
    for (terminal_keys::DecodedKey key; (key = terminal_keys::decodeKey(next, erase)) != Key::noMoreKeys;)
        keys.push_back(key);
    return keys;
}

constexpr Key c(int code) { return Key::character(code); }
constexpr Key e(int code) { return Key::withPrefix(224, code); }
constexpr Key z(int code) { return Key::withPrefix(0, code); }
constexpr std::nullopt_t unknown = std::nullopt;  // a sequence of no key we know

TEST(TerminalKeys, SequencesBecomeTheConsolesCodes) {
    struct Case {
        const char* name;
        std::string bytes;
        Keys keys;
    };
    // Some literals are split because a hex escape takes every hex digit after it: "\x1b1" would
    // not be Esc followed by 1. Unknown sequences must be consumed up to their final byte, or
    // their digits would turn up as typed characters.
    const std::vector<Case> cases = {
        {"characters", "a\r\x1a", {c('a'), c('\r'), c(0x1A)}},
        {"erase character is backspace", "\x7f\b", {c(8), c(8)}},
        {"arrows", "\x1b[A\x1bOB\x1b[C\x1b[D", {e(72), e(80), e(77), e(75)}},
        {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[H\x1b[4~", {e(82), e(83), e(73), e(81), e(71), e(79)}},
        {"function keys", "\x1bOP\x1b[15~\x1b[21~\x1b[23~\x1b[24~", {z(59), z(63), z(68), e(133), e(134)}},
        {"linux console F1", "\x1b[[A", {z(59)}},
        {"modifiers", "\x1b[1;5A\x1b[1;2P\x1b[15;5~\x1b[24;3~\x1b[1;3D", {e(141), z(84), z(98), e(140), z(155)}},
        {"shift-tab", "\x1b[Z", {z(15)}},
        {"alt chords", "\x1bx\x1b\x7f" "\x1b \x1b" "1\x1b\r", {z(45), z(14), z(57), z(120), z(28)}},
        {"esc alone", "\x1b", {c(27)}},
        {"unknown sequences are swallowed whole", "\x1b[200~x\x1b[99;99;99;99;99;99;99q", {unknown, c('x'), unknown}},
        {"long numbers", "\x1b[99999999999999999999~", {unknown}},
    };
    for (const Case& c : cases) EXPECT_EQ(keysOf(c.bytes), c.keys) << c.name;
}

TEST(TerminalKeys, CtrlHIsBackspaceWhenItIsTheEraseCharacter) {
    // With 8 as the erase character, byte 127 stays character 127; with the default, both bytes
    // give 8.
    EXPECT_EQ(keysOf("\b\x7f", 8), (Keys{c(8), c(127)}));
    EXPECT_EQ(keysOf("\x1b\b", 8), (Keys{z(14)}));
}

}  // namespace
