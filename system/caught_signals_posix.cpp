#include "system/caught_signals_posix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "system/ending_signals_posix.h"
#include "system/process.h"
#include "system/terminal_posix.h"
#include "system/test_points.h"
#include "text/escaped.h"

namespace {

// What the handler records: the first ending signal not yet acted on, a
// stop and a continue, and whether any of them came since the last look.
// A handler is handed the signal and nothing more, so this is static.
volatile std::sig_atomic_t endingSignal = 0;
volatile std::sig_atomic_t stopped = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t caught = 0;
// What the code acting on them puts back or removes, wherever it runs: the
// terminal held in key mode, and the converted text not yet removed by the
// export (the system's form of its path), or null.
Terminal* releasedTerminal = nullptr;
const char* volatile textAtEnd = nullptr;

// All a handler does.
void record(int signal) {
    if (signal == SIGTSTP) {
        stopped = 1;
    } else if (signal == SIGCONT) {
        continued = 1;
    } else if (endingSignal == 0) {
        endingSignal = signal;
    }
    caught = 1;
}

bool isRecorder(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == record;
}

// Puts the user's terminal settings back, where the program holds it: on a
// signal, and at exit (std::exit too), by way of atexit.
void releaseTerminal() {
    if (Terminal* const terminal = releasedTerminal) terminal->release();
}

bool actOnCaughtSignals() {
    caught = 0;  // before the look: what comes during it is looked at next time
    if (const int signal = endingSignal) {
        removeTextAtEnd();
        releaseTerminal();
        endBy(signal);
    }
    bool wasContinued = false;
    if (stopped) {
        stopped = 0;
        releaseTerminal();
        stopHere();
        wasContinued = true;
    }
    if (continued) {
        continued = 0;
        wasContinued = true;
    }
    if (wasContinued) {
        if (Terminal* const terminal = releasedTerminal) terminal->native().resume();
    }
    return wasContinued;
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
CaughtSignals::CaughtSignals(Terminal* released) : released_(released) {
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
    if (released_ != nullptr) {
        releasedTerminal = released_;
        std::atexit(releaseTerminal);
    }
}

// What comes from now on takes its default effect; what was recorded stays
// recorded for the next look.
CaughtSignals::~CaughtSignals() {
    if (released_ != nullptr && releasedTerminal == released_) releasedTerminal = nullptr;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&installed_, signal)) ::sigaction(signal, &standard, nullptr);
}

bool signalCaught() { return caught != 0; }

#ifdef BRANNOWAY_TEST_POINTS
bool signalOrControlEventCame() { return signalCaught(); }
#endif

bool actOnSignals() { return caught != 0 && actOnCaughtSignals(); }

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

void removeText(const char* path) {
    if (::unlink(path) == 0 || errno == ENOENT) return;
    std::string line = "brannoway: cannot remove the converted text \"";
    appendEscaped(line, path);
    line += "\": ";
    line += std::strerror(errno);
    line += "; remove it by hand\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

TextRemovedAtEnd::TextRemovedAtEnd(const SystemPath& text) : text_(text.bytes()) { textAtEnd = text_.c_str(); }

TextRemovedAtEnd::~TextRemovedAtEnd() { textAtEnd = nullptr; }

void removeTextAtEnd() {
    if (const char* const text = textAtEnd) {
        textAtEnd = nullptr;
        removeText(text);
    }
}
