#pragma once
// The program's only mutable static state, kept in this one place. A
// signal handler (on Windows a console control handler, and an atexit
// function) is handed the signal and nothing more, so what it acts on must
// be found in static storage: the terminal held in key mode, put back when
// a signal ends or stops the program, and (Linux) the program running on
// the terminal, passed the signals that end, stop or continue ours. Each is
// set by its owner for the time it serves, and cleared after.

class Terminal;
class SharedSignals;

struct SignalTargets {
    static Terminal* volatile keyModeTerminal;  // terminal_*.cpp
    static SharedSignals* volatile runningProgram;  // process_posix.cpp
};
