#pragma once
// What only the Windows console does: its keys come as events, and a line
// typed at it is read in its line mode, the console editing and echoing
// it, as characters rather than its code page's bytes. Windows only.

#include "system/terminal.h"

class System;

// One key pressed at the console, as the console tells it.
struct ConsoleKey {
    // The keys without a character of their own that the dialogue knows.
    enum class Name { other, up, down, left, right, home, end, pageUp, pageDown, insert, remove, tab, function };
    Name name = Name::other;
    int function = 0;  // 1 to 12 for Name::function
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool editingPad = false;  // an arrow or editing key of its own pad, not of the number pad
    int character = 0;        // the character it types, 0 for none
};

class Terminal::Native {
public:
    explicit Native(Terminal::State& state) : state_(state) {}

    // Blocks for the next key pressed; events that press none (releases,
    // mouse, focus and size events) are passed over. False once the
    // console cannot be read any more.
    bool readKey(ConsoleKey& key);

    // Around a line typed at the console and read through typedLines():
    // the console in its line mode for that time, so that it edits and
    // echoes the line, and in key mode after. Only while standard input is
    // this console in key mode.
    void enterLineMode();
    void leaveLineMode();
    // The reads of standard input where it is this console: its characters
    // handed out as UTF-8, for a text stream of typed lines.
    System& typedLines();

private:
    Terminal::State& state_;
};
