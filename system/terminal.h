#pragma once
// The terminal the program runs at (the controlling terminal on Linux, the
// console on Windows), with one owner for the whole run: main makes it and
// hands it to the keyboard (app/console/keyboard.h), which reads keys and
// typed lines at it, and to the system seam (system.h), which lends it to
// a program run on it. Nothing else opens or sets the terminal. One
// implementation per platform (terminal_posix.cpp, terminal_win32.cpp);
// what only one platform's terminal does is in its own header
// (terminal_posix.h, terminal_win32.h).

#include <memory>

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

    // Takes the terminal in key mode for the rest of the run: keys typed
    // from now on wait, unechoed, for the read that takes them. The user's
    // settings come back when the program ends (by its end, exit, or a
    // signal or control event that ends it from outside) and (Linux) while
    // it is stopped.
    void takeKeyMode();
    // Whether standard input is this terminal, taken in key mode: lines
    // are then typed here, and read through the keyboard.
    bool typesStandardInput() const;

    // The loan of the terminal to a program run on it (TerminalLoan below).
    // lend() before it starts, and again after a continue (Linux): a line
    // the program reads ends with Enter, and Ctrl-Z stops it (Linux),
    // whatever our key mode says. endLoan() sets the terminal as it was at
    // the first lend, whatever the program did to it. On Linux nothing is
    // touched while the program runs in the background.
    void lend();
    void endLoan();

    // For the code that acts on a stop or an ending signal (Linux) or a
    // control event of the console that ends the program while a program
    // runs on it (Windows): sets the terminal as the user had it, over our
    // key mode or a loan, before the program stops or ends.
    void release();

    // The calls only this platform's terminal has: the bytes read and
    // written at it on Linux, the console's key events and line mode on
    // Windows. Defined in terminal_posix.h or terminal_win32.h.
    class Native;
    Native native();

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
