#pragma once
// The terminal the program runs at (the controlling terminal on Linux, the
// console on Windows), with one owner for the whole run: main makes it and
// hands it to the keyboard (app/console/keyboard.h), which reads keys and
// typed lines at it, and to the system seam (system.h), which lends it to
// a program run on it. Nothing else opens or sets the terminal. One
// implementation per platform (terminal_posix.cpp, terminal_win32.cpp).

#include <memory>

#include "system/files.h"

class Terminal {
public:
    // Finds nothing yet: the terminal is opened when first needed, so that
    // a run that never reads a key nor runs a program leaves it alone.
    Terminal();
    // Puts the terminal back as it was found.
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Opens the terminal the first time it is asked: whether there is one.
    // A program without one has none, and everything else does nothing.
    bool open();
    // Where keys are read: the terminal's descriptor (opened without
    // blocking: a read takes a byte typed ahead or says there is none), the
    // console's input handle; noFile without a terminal. Lent: the
    // terminal keeps it and closes it.
    FileHandle device();

    // Takes the terminal in key mode for the rest of the run: keys typed
    // from now on wait, unechoed, for the read that takes them. The user's
    // settings come back when the program ends (by its end, exit, or a
    // signal that ends it from outside) and (Linux) while it is stopped.
    void takeKeyMode();
    // Before each key read (Linux): key mode again where the program lost
    // it to the background, where setting the terminal would have stopped it.
    void keepKeyMode();
    // Whether standard input is this terminal, taken in key mode: lines
    // are then typed here, and read through the keyboard.
    bool typesStandardInput() const;

    // What the user set the terminal to edit lines with, for the program's
    // own editing on Linux: each character, or -1 for none; whether it
    // types UTF-8. On Windows the console edits lines itself: none.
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

    // Around a line typed at the console and read by the keyboard
    // (app/console): Windows puts the console in its line mode for that
    // time, so that the console edits and echoes the line, and back in key
    // mode after. Nothing on Linux, where the keyboard edits lines itself.
    void enterLineMode();
    void leaveLineMode();

    // The loan of the terminal to a program run on it (TerminalLoan below).
    // lend() before it starts, and again after a continue: a line the
    // program reads ends with Enter, and Ctrl-Z stops it (Linux), whatever
    // our key mode says. takeBack() sets the terminal as it was at the first
    // lend, whatever the program did to it; the loan stays open for another
    // lend. endLoan() takes it back for good. On Linux nothing is touched
    // while the program runs in the background.
    void lend();
    void takeBack();
    void endLoan();

    // For the code that acts on a stop or an ending signal (Linux,
    // system/caught_signals_posix.h) or a control event of the console that
    // ends the program while a program runs on it (Windows,
    // process_win32.cpp): release() sets the terminal as the user had it,
    // over our key mode or a loan, before the program stops or ends;
    // resume() takes it again after a continue, in key mode or lent (Linux
    // only; nothing on Windows).
    void release();
    void resume();

private:
    struct State;  // each platform's own
    std::unique_ptr<State> state_;
};

// The terminal lent to a program for the time it runs (none: nothing is
// lent), and taken back when it has ended, however that was.
class TerminalLoan {
public:
    explicit TerminalLoan(Terminal* terminal) : terminal_(terminal) {
        if (terminal_ != nullptr) terminal_->lend();
    }
    ~TerminalLoan() {
        if (terminal_ != nullptr) terminal_->endLoan();
    }
    TerminalLoan(const TerminalLoan&) = delete;
    TerminalLoan& operator=(const TerminalLoan&) = delete;

private:
    Terminal* terminal_;
};
