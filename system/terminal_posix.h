#pragma once
// What only the controlling terminal on Linux does: the keyboard reads its
// bytes and writes the lines it edits itself, with the editing characters
// the user set, and a continue after a stop takes the terminal again.
// POSIX only.

#include <functional>
#include <string_view>

#include "system/terminal.h"

class Terminal::Native {
public:
    explicit Native(Terminal::State& state) : state_(state) {}

    // readByte's answers besides a byte 0–255.
    static constexpr int noMoreBytes = -1;  // the terminal is gone
    static constexpr int timedOut = -2;     // no byte came within the wait

    // One byte from the terminal; noMoreBytes once it is gone; timedOut
    // when waitMs (if not negative) passed without one. A byte typed ahead
    // costs one read. While it waits, the signals caught are acted on: an
    // ending one ends the program, a stop stops it, and after a continue
    // continued() is called (what was shown may be gone from the screen).
    // Key mode is taken again first where the program lost it to the
    // background.
    int readByte(int waitMs, const std::function<void()>& continued);
    // Writes all of text, waiting where the terminal's output is full.
    void write(std::string_view text);

    // What the user set the terminal to edit lines with, for the program's
    // own editing: each character, or -1 for none; whether it types UTF-8.
    struct Editing {
        int erase = -1;
        int kill = -1;
        int wordErase = -1;
        int endOfFile = -1;
        bool utf8 = false;
    };
    Editing editing() const;
    // The terminal's width in columns, 0 when unknown.
    int columns() const;

    // After a continue: takes the terminal again, in key mode or lent.
    void resume();

private:
    Terminal::State& state_;
};
