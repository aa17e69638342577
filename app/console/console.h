#pragma once
// Key presses and typed lines for the dialogue: from the console keyboard
// when there is one, otherwise from standard input.

#include "app/console/key.h"

class apstring;
class ConsoleOutput;

// A failure to read standard input is said through console, once.

// Blocks for a key and returns it: a character, code 1 to 127. Codes 0
// and 128 to 255 are passed over, so a two-code key gives its second code.
// Key::noMoreKeys once no key can come any more (the input has ended).
Key waitKey(ConsoleOutput& console);

// Blocks until a key whose code is one of the characters of keys comes,
// and returns it. Other keys are ignored. Key::noMoreKeys as waitKey.
Key waitKeyIn(ConsoleOutput& console, const char* keys);

// Reads one typed line into value, without its line end: edited at the
// terminal when standard input is the keyboard's, otherwise from standard
// input. Empty once the input has ended.
void readTypedLine(ConsoleOutput& console, apstring& value);

// True when reading standard input failed (not merely ended); the failure
// is reported the first time it is seen.
bool standardInputFailed(ConsoleOutput& console);
