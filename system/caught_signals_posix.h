#pragma once
// Signals caught by recording them only. The handler notes which signal
// came and returns; ordinary code acts on it where
// the program waits or works: the key reads (terminal_posix.cpp),
// the wait for a program run on the terminal (process_posix.cpp), and the
// system calls that can block or come once per file (files_posix.cpp).
// What is recorded, and what is put back or removed when a signal ends or
// stops the program (the terminal, the converted text), is kept in
// caught_signals_posix.cpp alone. POSIX only.

#include <csignal>

class Terminal;

// Catches, for its lifetime, the signals that end or stop the program from
// outside (ending_signals_posix.h, the real-time ones, SIGTSTP and
// SIGCONT), each that is at its default: one ignored stays ignored, one
// with a handler of someone else's (a sanitizer's) stays theirs, one
// caught already stays caught. What it found comes back at its end.
// With a terminal, that terminal is released (terminal.h) when a signal
// ends or stops the program and at its exit, and resumed after a continue,
// until the object ends.
class CaughtSignals {
public:
    explicit CaughtSignals(Terminal* released = nullptr);
    ~CaughtSignals();
    CaughtSignals(const CaughtSignals&) = delete;
    CaughtSignals& operator=(const CaughtSignals&) = delete;

    // Those caught now, by this object or an earlier one.
    const sigset_t& caught() const { return caught_; }

private:
    sigset_t caught_{};
    sigset_t installed_{};
    Terminal* released_;
};

// Every signal CaughtSignals may catch: blocked around a wait that unblocks
// them again as it starts (ppoll), which delays none of them.
sigset_t catchableSignals();

// Whether a signal was caught since the last look (actOnSignals): for a
// wait that must not begin once one came.
bool signalCaught();

// Acts on what was caught since the last look: an ending signal ends the
// program, the terminal put back first; a stop stops it, with the terminal
// as the user had it, until it is continued, and then takes the terminal
// again. Returns whether the program was continued since the last look
// (what it showed may be gone from the screen).
bool actOnSignals();

// After a system call failed: acts on what was caught meanwhile (a broken
// pipe, the signal that interrupted the call) and tells whether the call
// was interrupted, to be made again. errno is kept.
bool interruptedCall();

// Ends the program by signal, as its default action would, now.
[[noreturn]] void endBy(int signal);

// Stops the program, as SIGTSTP's default would, until it is continued.
void stopHere();

// Whether a program run on the terminal is passed signal as it is, rather
// than ended without it (endingFaultSignals, the real-time ones).
bool passedOn(int signal);

// Removes the converted text at path; one that is there but cannot be
// removed is said on standard error, as ours is about to end.
void removeText(const char* path);
