#pragma once
// Key presses and typed lines for the dialogue: from the keyboard (a
// terminal's, or standard input without one). A failure to read standard
// input is said through the console output, once.

#include "app/console/key.h"

class apstring;
class Messages;
class Keyboard;

class DialogueInput {
public:
    DialogueInput(Keyboard& keyboard, Messages& messages) : keyboard_(keyboard), messages_(messages) {}

    // Whether keys come from a terminal's keyboard rather than from
    // standard input.
    bool hasKeyboard();

    // Blocks for a key and returns it: a character, code 1 to 127. Codes 0
    // and 128 to 255 are passed over, and so is the prefix of a two-code
    // key, which gives its second code. Key::noMoreKeys once no key can
    // come any more (the input has ended).
    Key waitKey();

    // Blocks for one key, whatever it is: a character beyond ASCII, a
    // function key, a key with a modifier. For a wait that says any key
    // ends it, the last of the run: what was typed with it or after it is
    // dropped. Key::noMoreKeys as waitKey.
    Key waitAnyKey();

    // Blocks until a key whose code is one of the characters of keys comes,
    // and returns it. Other keys are ignored. Key::noMoreKeys as waitKey.
    Key waitKeyIn(const char* keys);

    // Reads one typed line into value, without its line end: edited at the
    // terminal when standard input is the keyboard's, otherwise from
    // standard input. Empty once the input has ended.
    void readTypedLine(apstring& value);

    // True when reading standard input failed (not merely ended); the
    // failure is reported the first time it is seen.
    bool standardInputFailed();

private:
    Keyboard& keyboard_;
    Messages& messages_;
    bool failureReported_ = false;
};
