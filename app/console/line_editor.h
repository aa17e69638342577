#pragma once
// The editing a terminal gives a typed line, done by the program itself
// while the terminal stays in key mode: characters are echoed as typed,
// Backspace (and the erase character), the kill and the word-erase
// characters take back what they name, Enter ends the line, and the
// end-of-file character on an empty line ends the input, as does Ctrl-Z
// (0x1A), which ends the input in text mode anywhere. Arrows and other
// keys without a character are ignored.
//
// What the screen shows stays the line that will be used: a Tab is echoed
// as the spaces to the next tab stop and taken back whole, a line that
// wraps onto further rows is taken back across them, and on a terminal
// that is not in UTF-8 mode every byte is a character of its own.

#include <string>
#include <string_view>
#include <vector>

#include "app/console/key.h"

// The terminal's kill, word-erase and end-of-file characters, -1 for none.
struct EditingCharacters {
    int kill = -1;
    int wordErase = -1;
    int endOfFile = -1;
};

struct LineEdit {
    std::string line;
    bool done = false;        // the line is complete
    bool inputEnded = false;  // and nothing more can be typed

    // The screen: the column the line starts in, the terminal's width in
    // columns (0 when unknown: no row is then taken to wrap), and whether
    // the terminal reads UTF-8, showing a multi-byte character in one column.
    int startColumn = 0;
    int width = 0;
    bool utf8 = true;

    std::vector<int> columns;  // per byte of line: the columns it takes on screen
    int cursor = 0;            // columns from the start of the first row
    bool rowFilled = false;    // the last character took a row's last column
};

// Applies one key to edit and returns what the terminal is to show for it.
// Only keys with a character edit the line.
std::string applyKey(LineEdit& edit, Key key, const EditingCharacters& characters);

// What the terminal is to show to have the line on the screen again, after
// the program was stopped and continued (and the screen perhaps written
// over): the cursor's row cleared, prompt (which takes edit.startColumn
// columns), and the line typed so far, the cursor after it.
std::string redrawLine(LineEdit& edit, std::string_view prompt);
