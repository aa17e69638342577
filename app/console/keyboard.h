#pragma once
// Where the dialogue's keys and typed lines come from, one implementation
// per platform (keyboard_posix.cpp, keyboard_win32.cpp): the console
// keyboard when there is one, otherwise standard input. How a console is
// found, held in key mode and put back, and how a line typed at it is
// edited, is each platform's own.

#include "app/console/key.h"

class apstring;

// At a console, takes the keyboard for the rest of the run: keys typed
// from now on wait, unechoed, for the read that takes them. The console is
// put back as it was when the program ends, by any way out.
void openKeyboard();

// Whether keys come from a console keyboard (the controlling terminal on
// Linux, the console on Windows) rather than from standard input.
bool hasKeyboard();

// Blocks for the next key. From the console keyboard, read without echo
// even when standard input is redirected: a character code 0 to 255
// (Backspace is 8, Enter 13), or for a key without a character of its own
// (arrows, editing and function keys, Alt chords) its prefix and second
// code. Without a console keyboard (a pipe, a script, no terminal at all)
// the next byte of standard input, as a character, so that a script can
// answer keys and typed lines alike. Key::noMoreKeys once no key can come
// any more.
Key readKey();

// Reads one typed line into line, without its line end: echoed and
// edited when it is typed at the console keyboard, otherwise as it comes
// from standard input. startColumn: the screen column the cursor stands
// in as the line starts (after the prompt). Empty once the input has ended.
void readEnteredLine(apstring& line, int startColumn);
