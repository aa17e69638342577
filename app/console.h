#pragma once
// Key presses for the dialogue: from the console keyboard when there is
// one, otherwise from standard input.

// Returned by both once no key can come any more (the input has ended).
constexpr int noMoreKeys = 0;

// Blocks for a key and returns its code, 1 to 127. Codes 0 and 128 to 255
// are passed over, so a two-code key gives its second code.
int waitKey();

// Blocks until a key whose code is one of the characters of keys comes,
// and returns it. Other keys are ignored.
int waitKeyIn(const char* keys);
