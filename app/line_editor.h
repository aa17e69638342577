#pragma once
// The editing a terminal gives a typed line, done by the program itself
// while the terminal stays in key mode: characters are echoed as typed,
// Backspace (and the erase character), the kill and the word-erase
// characters take back what they name, Enter ends the line, and the
// end-of-file character on an empty line ends the input, as does Ctrl-Z
// (0x1A), which ends the input in text mode anywhere. Arrows and other
// keys without a character are ignored.

#include <string>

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
};

// Applies one key (a character code, or packed codes as keycodes.h makes
// them) to edit and returns what the terminal is to show for it.
std::string applyKey(LineEdit& edit, int key, const EditingCharacters& characters);
