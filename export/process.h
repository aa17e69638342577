#pragma once
// Running another program on the same console, one implementation per
// platform (process_posix.cpp, process_win32.cpp).

class apstring;

struct ProgramEnd {
    enum class How { notStarted, exited, signalled, lost };
    How how;
    int code;  // the exit status, the signal, or (not started, lost) the system's error code
};

// Starts program, looked up the platform's ordinary way, with argument as
// its one and only argument (a path, mapped like every file path), and
// waits for it to end. No command interpreter is involved.
ProgramEnd runProgram(const char* program, const apstring& argument);
