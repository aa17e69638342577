#pragma once
// Where the dialogue's keys and typed lines come from: the terminal's
// keyboard when there is one (system/terminal.h owns the terminal),
// otherwise standard input. How a key is told from the bytes or events
// the terminal delivers, and how a line typed at it is edited, is each
// platform's own (keyboard_posix.cpp, keyboard_win32.cpp).

#include <memory>
#include <string_view>

#include "app/console/key.h"
#include "streams/textstream.h"

class apstring;
class System;
class Terminal;
struct LineEdit;

class Keyboard {
public:
    // Standard input is read through system.
    Keyboard(Terminal& terminal, System& system);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // At a terminal, takes the keyboard for the rest of the run: keys
    // typed from now on wait, unechoed, for the read that takes them.
    void open();

    // Whether keys come from a terminal's keyboard (the controlling
    // terminal on Linux, the console on Windows) rather than from standard
    // input.
    // The terminal is opened when first asked.
    bool present();

    // Blocks for the next key. From the terminal's keyboard, read without
    // echo even when standard input is redirected: a character code 0 to
    // 255 (Backspace is 8, Enter 13), or for a key without a character of
    // its own (arrows, editing and function keys, Alt chords) its prefix
    // and second code. Without a terminal (a pipe, a script, no terminal
    // at all) the next byte of standard input, as a character, so that a
    // script can answer keys and typed lines alike. Key::noMoreKeys once no
    // key can come any more.
    Key readKey();

    // Reads one typed line into line, without its line end: echoed and
    // edited when it is typed at the terminal (by the program on Linux, by
    // the console on Windows), otherwise as it comes from standard input.
    // prompt: what stands on the screen's row in front of the line, shown
    // again with the part typed so far when the program is continued after
    // a stop (Linux). Empty once the input has ended. The one place where
    // typed lines are read.
    void readTypedLine(apstring& line, std::string_view prompt);

    // Drops what was typed at the terminal and not read yet: after the
    // last key of a run, the rest of what the key sent (the other bytes of
    // a character beyond ASCII, on Linux) would reach the shell. Nothing
    // on Windows, where a key is one event.
    void dropTypedAhead();

    // The system's error code once reading keys or lines failed, else 0.
    int readError() const;

private:
    // What reading at the terminal keeps from one read to the next: each
    // platform's own, as are the functions below.
    struct AtTerminal;
    Key terminalKey();
    void readTypedLineAtTerminal(apstring& line, std::string_view prompt);
    int terminalReadError() const;

    Terminal& terminal_;
    // Everything read from standard input: typed lines or, with no
    // terminal, keys.
    TextStream standardInput_;
    std::unique_ptr<AtTerminal> atTerminal_;
};
