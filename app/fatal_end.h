#pragma once
// The end of a run that cannot go on (a missing DATA folder, a fatal
// line of the list, a string too long): at a terminal or console, opened
// for the program alone (a double-click on Windows), the window would
// close before anyone read why. So the program says that a key ends it and
// waits for one, any key; a batch run, or one with no keyboard, ends at
// once.

class DialogueInput;
class Messages;
class System;

// From here on, the message of a fatal end for a bad index
// (text/apstring.h: fatalIndex) is shown through system, which must live
// until the program ends.
void showFatalMessagesThrough(System& system);

// "Press any key to exit." and the wait for any key, when the run is no
// batch run and has a keyboard; nothing otherwise.
void pressAnyKeyToExit(Messages& messages, DialogueInput& input, bool batch);

// While it lives, every fatal end (text/apstring.h: waitAtFatalEnd) waits
// as pressAnyKeyToExit does, through messages and input, which must
// outlive it; a fatal end after it (the check of standard output, once the
// keyboard is gone) ends at once.
class WaitAtEveryFatalEnd {
public:
    WaitAtEveryFatalEnd(Messages& messages, DialogueInput& input, bool batch);
    WaitAtEveryFatalEnd(const WaitAtEveryFatalEnd&) = delete;
    WaitAtEveryFatalEnd& operator=(const WaitAtEveryFatalEnd&) = delete;
    ~WaitAtEveryFatalEnd();
};
