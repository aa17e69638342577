// The controlling terminal. From takeKeyMode on, it stays in key mode (no
// echo, no line buffering) for the whole run, so that keys typed ahead wait
// for the read that takes them; lines typed at it are edited and echoed by
// the program itself. The user's settings come back at exit, on a
// terminating signal, and while the program is stopped. A program run on
// the terminal borrows it with the settings a program expects.

#include "text/terminal.h"

#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/ttydefaults.h>
#include <termios.h>
#include <unistd.h>

#include "text/ending_signals_posix.h"
#include "text/signal_targets.h"

namespace {

int openTerminal() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && !::isatty(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int characterOf(cc_t c) { return c != _POSIX_VDISABLE ? c : -1; }

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    struct sigaction previous {};
    ::sigaction(signal, nullptr, &previous);
    // Ignored (nohup and the like) stays ignored; a handler someone else
    // installed (a sanitizer's for faults) stays theirs.
    if (previous.sa_handler != SIG_DFL) return;
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

struct Terminal::State {
    // Opened when first needed: a run that never reads a key nor runs a
    // program leaves the terminal alone.
    bool opened = false;
    int fd = -1;
    int terminal() {
        if (!opened) {
            fd = openTerminal();
            opened = true;
        }
        return fd;
    }
    // The user's settings and ours.
    termios userSettings{};
    termios keySettings{};
    volatile std::sig_atomic_t keyModeHeld = 0;  // the terminal is in our key mode
    bool keyModeTaken = false;
    // The loan: the settings found at its first lend, and those lent.
    bool lent = false;
    termios beforeLoan{};
    termios loanSettings{};

    bool inForeground() const { return ::tcgetpgrp(fd) == ::getpgrp(); }

    void putBack() {
        if (keyModeHeld) ::tcsetattr(fd, TCSANOW, &userSettings);
        keyModeHeld = 0;
    }

    // Key mode again, unless the program now runs in the background, where
    // setting the terminal would stop it; it is then set when it comes back.
    void takeAgain() {
        if (!keyModeTaken || !inForeground()) return;
        if (::tcsetattr(fd, TCSANOW, &keySettings) == 0) keyModeHeld = 1;
    }

    static State* held() {
        Terminal* const terminal = SignalTargets::keyModeTerminal;
        return terminal != nullptr ? terminal->state_.get() : nullptr;
    }

    static void putBackAtExit() {
        if (State* const state = held()) state->putBack();
    }

    static void putBackAndEnd(int signal) {
        putBackAtExit();
        ::signal(signal, SIG_DFL);
        // The signal is blocked while its handler runs; it takes its usual
        // effect as soon as the handler returns. A fault (SIGSEGV and the
        // like) happens again when the handler returns, now with that effect.
        ::raise(signal);
    }

    // The handler in place before the stop is back after it: this one, or
    // that of a running program, which passes its stops on to this one.
    static void putBackAndStop(int) {
        const int savedErrno = errno;
        putBackAtExit();
        struct sigaction standard {};
        struct sigaction before {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGTSTP, &standard, &before);
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTSTP);
        ::raise(SIGTSTP);
        ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until continued
        ::sigprocmask(SIG_BLOCK, &stop, nullptr);
        ::sigaction(SIGTSTP, &before, nullptr);
        if (State* const state = held()) state->takeAgain();
        errno = savedErrno;
    }

    // Also after a stop the program could not see coming (SIGSTOP, a debugger).
    static void continued(int) {
        const int savedErrno = errno;
        if (State* const state = held()) state->takeAgain();
        errno = savedErrno;
    }
};

Terminal::Terminal() : state_(std::make_unique<State>()) {}

Terminal::~Terminal() {
    endLoan();
    if (SignalTargets::keyModeTerminal == this) {
        state_->putBack();
        SignalTargets::keyModeTerminal = nullptr;
    }
    if (state_->fd >= 0) ::close(state_->fd);
}

bool Terminal::present() const { return state_->terminal() >= 0; }

FileHandle Terminal::device() const { return present() ? state_->fd : noFile; }

void Terminal::takeKeyMode() {
    State& s = *state_;
    if (s.keyModeTaken || !present() || ::tcgetattr(s.fd, &s.userSettings) != 0) return;
    s.keyModeTaken = true;
    s.keySettings = s.userSettings;
    s.keySettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    s.keySettings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    s.keySettings.c_cc[VMIN] = 1;
    s.keySettings.c_cc[VTIME] = 0;
    s.keySettings.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is a key, as at a console
    SignalTargets::keyModeTerminal = this;
    for (const int signal : endingSignals) handle(signal, State::putBackAndEnd);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) handle(signal, State::putBackAndEnd);
    handle(SIGTSTP, State::putBackAndStop);
    handle(SIGCONT, State::continued);
    std::atexit(State::putBackAtExit);
    s.takeAgain();
}

void Terminal::keepKeyMode() {
    if (!state_->keyModeHeld) state_->takeAgain();  // came back from the background
}

// Standard input is the terminal the keys come from, the controlling
// terminal of our session: the program edits the lines typed there itself.
bool Terminal::typesStandardInput() const {
    return state_->keyModeTaken && ::isatty(STDIN_FILENO) && ::tcgetsid(STDIN_FILENO) == ::getsid(0);
}

Terminal::Editing Terminal::editing() const {
    const termios& user = state_->userSettings;
    Editing editing;
    editing.erase = characterOf(user.c_cc[VERASE]);
    editing.kill = characterOf(user.c_cc[VKILL]);
    editing.wordErase = characterOf(user.c_cc[VWERASE]);
    editing.endOfFile = characterOf(user.c_cc[VEOF]);
    editing.utf8 = (user.c_iflag & IUTF8) != 0;  // the terminal's own word on it
    return editing;
}

int Terminal::columns() const {
    winsize size{};
    return ::ioctl(state_->fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// Lines typed here are edited by the keyboard (line_editor.h).
int Terminal::readError() const { return 0; }

// A line the program reads ends with Enter even in our key mode (which
// leaves CR as it is), and Ctrl-Z stops it (key mode takes Ctrl-Z for a key).
void Terminal::lend() {
    State& s = *state_;
    if (!present() || !s.inForeground()) return;
    if (!s.lent) {
        if (::tcgetattr(s.fd, &s.beforeLoan) != 0) return;
        s.loanSettings = s.beforeLoan;
        if (!(s.loanSettings.c_lflag & ICANON)) {
            s.loanSettings.c_iflag |= ICRNL;
            if (s.loanSettings.c_cc[VSUSP] == _POSIX_VDISABLE) s.loanSettings.c_cc[VSUSP] = CSUSP;
        }
        s.lent = true;
    }
    ::tcsetattr(s.fd, TCSANOW, &s.loanSettings);
}

void Terminal::takeBack() {
    const State& s = *state_;
    if (s.lent && s.inForeground()) ::tcsetattr(s.fd, TCSANOW, &s.beforeLoan);
}

void Terminal::endLoan() {
    takeBack();
    state_->lent = false;
}
