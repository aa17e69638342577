#include "system/caught_signals_posix.h"

#include <cerrno>
#include <unistd.h>

#include "system/ending_signals_posix.h"
#include "system/process.h"
#include "system/terminal_posix.h"

namespace {

// All a handler does.
void record(int signal) {
    if (signal == SIGTSTP) {
        SignalTargets::stopped = 1;
    } else if (signal == SIGCONT) {
        SignalTargets::continued = 1;
    } else if (SignalTargets::endingSignal == 0) {
        SignalTargets::endingSignal = signal;
    }
    SignalTargets::caught = 1;
}

bool isRecorder(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == record;
}

// Puts the user's terminal settings back, where the program holds it.
void releaseTerminal() {
    if (Terminal* const terminal = SignalTargets::keyModeTerminal) terminal->release();
}

}  // namespace

sigset_t catchableSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : endingSignals) sigaddset(&signals, signal);
    for (const int signal : endingFaultSignals) sigaddset(&signals, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&signals, signal);
    sigaddset(&signals, SIGTSTP);
    sigaddset(&signals, SIGCONT);
    return signals;
}

// An ending signal or a stop without SA_RESTART: a call that blocks (a
// FIFO's open or read, a write to a full pipe) returns, and its caller acts
// on the signal (interruptedCall), so the program stops or ends where it
// waits. A continue with it: nothing is to be done then but go on.
CaughtSignals::CaughtSignals() {
    const sigset_t catchable = catchableSignals();
    sigemptyset(&caught_);
    sigemptyset(&installed_);
    struct sigaction action {};
    action.sa_handler = record;
    action.sa_mask = catchable;  // one handler at a time
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction found {};
        if (!sigismember(&catchable, signal) || ::sigaction(signal, nullptr, &found) != 0) continue;
        if (isRecorder(found)) {
            sigaddset(&caught_, signal);
        } else if ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_DFL) {
            action.sa_flags = signal == SIGCONT ? SA_RESTART : 0;
            if (::sigaction(signal, &action, nullptr) != 0) continue;
            sigaddset(&caught_, signal);
            sigaddset(&installed_, signal);
        }
    }
}

// What comes from now on takes its default effect; what was recorded stays
// recorded for the next look.
CaughtSignals::~CaughtSignals() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&installed_, signal)) ::sigaction(signal, &standard, nullptr);
}

bool actOnCaughtSignals() {
    SignalTargets::caught = 0;  // before the look: what comes during it is looked at next time
    if (const int signal = SignalTargets::endingSignal) {
        removeTextAtEnd();
        releaseTerminal();
        endBy(signal);
    }
    bool continued = false;
    if (SignalTargets::stopped) {
        SignalTargets::stopped = 0;
        releaseTerminal();
        stopHere();
        continued = true;
    }
    if (SignalTargets::continued) {
        SignalTargets::continued = 0;
        continued = true;
    }
    if (continued) {
        if (Terminal* const terminal = SignalTargets::keyModeTerminal) terminal->native().resume();
    }
    return continued;
}

bool interruptedCall() {
    const int error = errno;
    actOnSignals();
    errno = error;
    return error == EINTR;
}

void endBy(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::raise(signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);  // where it was held, it takes effect now
    ::_exit(128 + signal);                       // not reached
}

void stopHere() {
    struct sigaction standard {};
    struct sigaction ours {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &standard, &ours);
    sigset_t stop;
    sigset_t mask;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, &mask);
    ::raise(SIGTSTP);  // stops here until continued (where a stop is allowed)
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
}

bool passedOn(int signal) {
    for (const int ending : endingSignals)
        if (ending == signal) return true;
    return false;
}
