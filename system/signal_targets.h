#pragma once
// The program's only mutable static state, kept in this one place. A
// signal handler (on Windows a console control handler, and an atexit
// function) is handed the signal and nothing more, so what it records, and
// what the code acting on it must reach wherever it runs, is found in
// static storage. Each is set by its owner for the time it serves, and
// cleared after.

#include <csignal>

class Terminal;

struct SignalTargets {
    // The terminal held in key mode, put back when the program stops or
    // ends (terminal_*.cpp).
    static Terminal* volatile keyModeTerminal;
    // POSIX: what the handlers record (caught_signals_posix.cpp): the first
    // ending signal not yet acted on, a stop and a continue, and whether any
    // of them came since the last look.
    static volatile std::sig_atomic_t endingSignal;
    static volatile std::sig_atomic_t stopped;
    static volatile std::sig_atomic_t continued;
    static volatile std::sig_atomic_t caught;
    // The converted text removed when the program ends by a signal or a
    // control event before the export removed it (process.h): the system's
    // form of its path, or null.
    static const char* volatile textAtEnd;
    // Windows: what the console's control handler records while a program
    // runs on the console (process_win32.cpp): the event (Ctrl-C, the window
    // closed, ...) plus one, 0 for none; whether a program runs; an event
    // object set when a control event came while one runs, which wakes the
    // wait for it; and one set once that wait has acted on it, for which
    // the handler holds the process. The two objects are made on the first
    // run and kept: the handler may be called at any time after.
    static volatile long controlEvent;
    static volatile long programRuns;
    static void* volatile controlCame;
    static void* volatile controlActedOn;
};
