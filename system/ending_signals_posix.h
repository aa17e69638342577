#pragma once
// The signals that end a program, in two kinds. POSIX only.

#include <csignal>

// Sent from outside to end a program (kill, the terminal's keys, a hung-up
// line, a timer, a limit reached): the terminal is put back on each, and a
// program run on it is passed the same signal.
constexpr int endingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,   SIGUSR1,
    SIGUSR2, SIGXCPU, SIGXFSZ, SIGPROF, SIGPOLL, SIGVTALRM,
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Mostly a program's own fault (abort, a trap, a refused system call), but
// sent by kill they end it from outside as well: the terminal is put back
// on each, and a program run on it is ended, but not passed these (nor the
// real-time signals, handled likewise and added where they are caught).
// The faults proper (SIGSEGV, SIGBUS, SIGFPE, SIGILL) are left to their
// default: after one, nothing the program holds can be trusted.
constexpr int endingFaultSignals[] = {
    SIGABRT, SIGTRAP, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
