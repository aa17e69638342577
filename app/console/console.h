#pragma once
// Key presses and typed lines for the dialogue: from the console keyboard
// when there is one, otherwise from standard input.

class apstring;

// Returned by both once no key can come any more (the input has ended).
constexpr int noMoreKeys = 0;

// Blocks for a key and returns its code, 1 to 127. Codes 0 and 128 to 255
// are passed over, so a two-code key gives its second code.
int waitKey();

// Blocks until a key whose code is one of the characters of keys comes,
// and returns it. Other keys are ignored.
int waitKeyIn(const char* keys);

// Reads one typed line into value, without its line end: edited at the
// terminal when standard input is the keyboard's, otherwise from standard
// input. Empty once the input has ended.
void readTypedLine(apstring& value);

// True when reading standard input failed (not merely ended); the failure
// is reported on standard error the first time it is seen.
bool standardInputFailed();
