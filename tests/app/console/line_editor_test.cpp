/*
 * Feeds key sequences to applyKey one key at a time and compares the finished line, the joined
 * echo and, in the first test, the done and inputEnded flags. A single LineEdit carries the state
 * from key to key, so the keys of a case must go to the same object in order. The first test
 * leaves the screen at its defaults, the second sets start column, width and encoding, and the
 * third calls redrawLine midway and types on from there.
 */
#include "app/console/line_editor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/console/key.h"

namespace {

struct Typed {
    std::string line;
    std::string echo;
    bool done;
    // True after end of file on an empty line or after Ctrl-Z, in both cases together with done. A
    // line ended by a carriage return or line feed leaves it false.
    bool inputEnded;
};

Typed type(const std::vector<Key>& keys) {
    const EditingCharacters characters{0x15, 0x17, 0x04};  // Ctrl-U, Ctrl-W, Ctrl-D
    LineEdit edit;
    std::string echo;
    // Keys are still applied once done is set, so "nothing after the end" proves that a late key
    // changes neither line nor echo.
    for (const Key key : keys) echo += applyKey(edit, key, characters);
    return {edit.line, echo, edit.done, edit.inputEnded};
}

// Keys as the keyboard delivers them: codes 0 to 255.
std::vector<Key> keysOf(const std::string& text) {
    std::vector<Key> keys;
    // Where char is signed, 0xC3 without the cast would become -61 instead of 195.
    for (const char c : text) keys.push_back(Key::character(static_cast<unsigned char>(c)));
    return keys;
}

TEST(LineEditor, EditsAsATerminalDoes) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        Typed typed;
    };
    // Wipes one column: step back, overwrite with a space, step back again. A backspace alone
    // would only move the cursor and leave the character visible.
    const std::string rub = "\b \b";
    // Rubs count columns, not bytes: the two-byte \xc3\xa9 takes one. Word erase removes trailing
    // spaces and then the word, so "my wrong " needs 1 + 5 = 6 rubs and keeps the space after
    // "my". A tab is echoed as spaces up to the next multiple of 8: after "a" at column 1 that
    // makes 7.
    const std::vector<Case> cases = {
        {"plain line", keysOf("Sub\r"), {"Sub", "Sub\n", true, false}},
        {"line feed ends it too", keysOf("a b\n"), {"a b", "a b\n", true, false}},
        {"erase", keysOf("Subx\x7f\r"), {"Sub", "Subx" + rub + "\n", true, false}},
        {"backspace on an empty line", keysOf("\b\x7f" "a\r"), {"a", "a\n", true, false}},
        {"kill", keysOf("junk\x15Sub\r"), {"Sub", "junk" + rub + rub + rub + rub + "Sub\n", true, false}},
        {"word erase", keysOf("my wrong \x17ok\r"), {"my ok", "my wrong " + rub + rub + rub + rub + rub + rub + "ok\n",
                                                     true, false}},
        {"utf-8 character erased whole", keysOf("a\xc3\xa9\x7f\r"), {"a", "a\xc3\xa9" + rub + "\n", true, false}},
        {"end of file on an empty line", keysOf("\x04"), {"", "", true, true}},
        {"end of file inside a line is ignored", keysOf("ab\x04\r"), {"ab", "ab\n", true, false}},
        {"ctrl-z ends the input", keysOf("ab\x1a"), {"ab", "ab\n", true, true}},
        {"other control keys are ignored", keysOf("a\x01\x1b\r"), {"a", "a\n", true, false}},
        {"keys without a character are ignored", {Key::character('a'), Key::withPrefix(224, 72),
                                                  Key::withPrefix(0, 59), Key::character('\r')},
         {"a", "a\n", true, false}},
        {"nothing after the end", keysOf("a\rb"), {"a", "a\n", true, false}},
        {"tab is typed", keysOf("a\tb\r"), {"a\tb", "a       b\n", true, false}},
        {"word erase stops at a tab", keysOf("my\tword\x17ok\r"), {"my\tok", "my      word" + rub + rub + rub + rub
                                                                        + "ok\n", true, false}},
    };
    for (const Case& c : cases) {
        const Typed typed = type(c.keys);
        EXPECT_EQ(typed.line, c.typed.line) << c.name;
        EXPECT_EQ(typed.echo, c.typed.echo) << c.name;
        EXPECT_EQ(typed.done, c.typed.done) << c.name;
        EXPECT_EQ(typed.inputEnded, c.typed.inputEnded) << c.name;
    }
}

// What the screen shows as keys are typed on a terminal of the given width
// (the line starting after a two-column prompt) and in UTF-8 mode or not.
struct Screen {
    int width;
    bool utf8;
};

Typed typeAt(const Screen& screen, const std::string& keys) {
    LineEdit edit;
    // The prompt takes columns 0 and 1, so a row of width 10 has room for eight typed characters.
    edit.startColumn = 2;
    edit.width = screen.width;
    edit.utf8 = screen.utf8;
    std::string echo;
    for (const Key key : keysOf(keys)) echo += applyKey(edit, key, EditingCharacters{0x15, 0x17, 0x04});
    return {edit.line, echo, edit.done, edit.inputEnded};
}

TEST(LineEditor, KeepsTheScreenTrue) {
    struct Case {
        const char* name;
        Screen screen;
        std::string keys;
        std::string line;
        std::string echo;
    };
    const std::string rub = "\b \b";
    // Backspace can't be relied on to climb to the row above, hence cursor up, then column 10
    // counted from 1, then clear to the row's end. The 10 is fixed, so this string fits only the
    // cases of width 10.
    const std::string upToRowEnd = "\x1b[A\x1b[10G\x1b[K";  // the last column of the row above, cleared
    // Tab stops include the prompt: "a" ends at column 3, so the tab echoes 5 spaces and takes 5
    // rubs. When a character fills the row, as "h" does at width 10, the echo adds a space and a
    // backspace, which puts the cursor at the start of the next row. Erasing that character then
    // needs upToRowEnd instead of a rub. A tab stops at the row's end: after "abcdefg" it fills
    // one column, not seven.
    const std::vector<Case> cases = {
        {"tab erased whole", {80, true}, "a\t\x7f", "a", "a     " + rub + rub + rub + rub + rub},
        {"tab stops count from the row's start", {80, true}, "abcde\t\x7f", "abcde", "abcde " + rub},
        {"row filled: cursor put on the next row to erase", {10, true}, "abcdefgh\x7f", "abcdefg",
         "abcdefgh \b" + upToRowEnd},
        {"erasing back across a wrapped row", {10, true}, "abcdefghij\x7f\x7f\x7f", "abcdefg",
         "abcdefgh \bij" + rub + rub + upToRowEnd},
        {"kill across rows", {10, true}, "abcdefghi\x15", "",
         "abcdefgh \bi" + rub + upToRowEnd + rub + rub + rub + rub + rub + rub + rub},
        {"tab at the row's end fills it only", {10, true}, "abcdefg\t\x7f", "abcdefg", "abcdefg  \b" + upToRowEnd},
        {"typing on after an erase at a row's end", {10, true}, "abcdefghi\x7f\x7fxy", "abcdefgxy",
         "abcdefgh \bi" + rub + upToRowEnd + "x \by"},
        {"utf-8 character is one column", {10, true}, "abcdefg\xc3\xa9\x7f", "abcdefg",
         "abcdefg\xc3\xa9 \b" + upToRowEnd},
        {"not utf-8: every byte is a character", {80, false}, "ab\xb5\x7f", "ab", "ab\xb5" + rub},
        {"not utf-8: erased one by one", {80, false}, "a\xc3\xa9\x7f\x7f", "a", "a\xc3\xa9" + rub + rub},
    };
    for (const Case& c : cases) {
        const Typed typed = typeAt(c.screen, c.keys);
        EXPECT_EQ(typed.line, c.line) << c.name;
        EXPECT_EQ(typed.echo, c.echo) << c.name;
    }
}

// Shown again after a continue: the prompt and the line as typed, and the
// editing goes on from the screen as now drawn.
TEST(LineEditor, ShowsTheLineAgainAfterAContinue) {
    struct Case {
        const char* name;
        int width;
        std::string before;  // typed before the line is shown again
        std::string after;   // typed after it
        std::string line;
        std::string echo;    // from the showing on
    };
    const std::string rub = "\b \b";
    // Returns to the row's start and clears it before the prompt, so nothing of the old row stays
    // behind.
    const std::string again = "\r\x1b[K>>";
    // In the tab case, "ab" ends at column 4 and the tab fills 4 columns up to 8. Erasing "c" and
    // then the tab takes 1 + 4 = 5 rubs, which holds only if the columns are still known after the
    // redraw.
    const std::vector<Case> cases = {
        {"the part typed", 80, "Su", "b", "Sub", again + "Sub"},
        {"nothing typed", 80, "x\x7f", "", "", again},
        {"a tab erased whole after", 80, "ab\tc", "\x7f\x7f", "ab", again + "ab    c" + rub + rub + rub + rub + rub},
        {"a wrapped line erased across its rows after", 10, "abcdefghij", "\x7f\x7f\x7f", "abcdefg",
         again + "abcdefgh \bij" + rub + rub + "\x1b[A\x1b[10G\x1b[K"},
    };
    for (const Case& c : cases) {
        LineEdit edit;
        edit.startColumn = 2;
        edit.width = c.width;
        const EditingCharacters characters{0x15, 0x17, 0x04};
        // This echo is dropped on purpose; only the state left in edit matters for the redraw.
        for (const Key key : keysOf(c.before)) applyKey(edit, key, characters);
        // The prompt must be as wide as startColumn, here 2, or later tabs and row ends would be
        // counted from the wrong column.
        std::string echo = redrawLine(edit, ">>");
        for (const Key key : keysOf(c.after)) echo += applyKey(edit, key, characters);
        EXPECT_EQ(edit.line, c.line) << c.name;
        EXPECT_EQ(echo, c.echo) << c.name;
    }
}

}  // namespace
