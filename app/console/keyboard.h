#pragma once
// The console keyboard, one implementation per platform (keyboard_posix.cpp,
// keyboard_win32.cpp).

#include <string>

// At a console, takes the keyboard for the rest of the run: keys typed
// from now on wait, unechoed, for the read that takes them. The console is
// put back as it was when the program ends, by any way out.
void openKeyboard();

// True when there is a console keyboard to read keys from. Without one
// (a pipe, a script, no terminal at all) keys come from standard input.
bool keyboardAttached();

// Blocks for the next key from the keyboard, read without echo: a character
// code 0 to 255 (Backspace is 8, Enter 13), or for a key without a character
// of its own (arrows, editing and function keys, Alt chords) its two codes
// packed as keycodes.h makes them. Returns -1 once the keyboard is gone.
int readKeyboardKey();

// True when typed lines are to be read through readKeyboardLine: standard
// input is the keyboard's own terminal, and the program edits the lines
// itself. Otherwise they come from standard input.
bool keyboardTypesLines();

// Reads one typed line with echo and line editing, without its line end.
// startColumn: the screen column the cursor stands in as it starts (after
// the prompt). False (and an empty line) once the input has ended.
bool readKeyboardLine(std::string& line, int startColumn);

// Brackets a read of a typed line from standard input: where the console
// edits lines itself, it is in its line mode in between.
void startTypedLine();
void endTypedLine();
