#pragma once
// Every signal whose default action ends a program, those that dump core
// included: the terminal puts its settings back on each, and a program run
// on it is passed each. The real-time signals, which end a program too,
// are added where they are handled. POSIX only.

#include <csignal>

constexpr int endingSignals[] = {
    SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
    SIGPROF, SIGPOLL, SIGSYS,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
