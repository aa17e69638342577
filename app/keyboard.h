#pragma once
// The console keyboard, one implementation per platform (keyboard_posix.cpp,
// keyboard_win32.cpp).

// True when there is a console keyboard to read keys from. Without one
// (a pipe, a script, no terminal at all) keys come from standard input.
bool keyboardAttached();

// Blocks for the next code from the keyboard, read without echo: 0 to 255.
// A key without a character of its own (arrows, editing and function keys)
// comes as two codes, a prefix of 0 or 224 and then the key's code.
// Backspace is 8 and Enter 13. Returns -1 once the keyboard is gone.
int readKeyboardCode();
