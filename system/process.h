#pragma once
// Running another program on the same console (System::runProgram), one
// implementation per platform (process_posix.cpp, process_win32.cpp).

#include <string>

#include "system/system_path.h"

struct ProgramEnd {
    // notRunFromHere: not found where it is looked for, but a program of
    // that name is in the current folder, which is not looked in (Windows:
    // the current folder is where users unpack downloaded files).
    enum class How { notFound, notRunFromHere, notStarted, exited, signalled, crashed, lost };
    How how;
    // The exit status, the signal, the exception code (crashed, Windows
    // only) or, when not found, not run, not started or lost, the system's
    // error code.
    int code;
};

// System::runProgram starts program, looked up the platform's ordinary way, with argument as
// its one and only argument (a path in the system's form), and
// waits for it to end. No command interpreter is involved. The program
// lives and stops with ours: when ours ends while it runs, it ends too, and
// the file it writes (writes) is removed when ours ends by a signal
// (Linux) or a control event of the console (Windows), which it can act
// on; on Linux a stop and a continue of ours stop and continue it as well.
// The terminal, when given, is lent to it for the time it runs
// (terminal.h).

// Where runProgram looks for a program named without a folder, in words
// that follow the program's name in a message ("on PATH").
const char* programSearchPlaces();

// The converted text of the export under way, held from before the
// converter starts until the export has removed it: when ours ends by a
// signal (Linux) or a control event of the console (Windows) meanwhile,
// after the converter's end too, the text goes first. One at a time.
class TextRemovedAtEnd {
public:
    explicit TextRemovedAtEnd(const SystemPath& text);
    ~TextRemovedAtEnd();
    TextRemovedAtEnd(const TextRemovedAtEnd&) = delete;
    TextRemovedAtEnd& operator=(const TextRemovedAtEnd&) = delete;

private:
    std::string text_;
};

// Removes the text held, if any, now: for the code that ends ours. One
// that cannot be removed is said on standard error, with the reason.
void removeTextAtEnd();
