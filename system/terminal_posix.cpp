// The controlling terminal. From takeKeyMode on, it stays in key mode (no
// echo, no line buffering) for the whole run, so that keys typed ahead wait
// for the read that takes them; lines typed at it are edited and echoed by
// the program itself. The user's settings come back at exit, on a signal
// that ends the program from outside, and while the program is stopped:
// the signals are caught by recording them (caught_signals_posix.h), and
// the code that acts on them calls release() and resume(); the terminal
// they release is the one handed to them when key mode is taken. A program run
// on the terminal borrows it with the settings a program expects.

#include "system/terminal_posix.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/ttydefaults.h>
#include <termios.h>
#include <unistd.h>

#include "system/caught_signals_posix.h"
#include "system/test_points.h"

namespace {

// Without blocking: a key read waits in ppoll, where the signals that end or
// stop the program get through (readByte). The flag is this open's own, not
// that of standard input on the same terminal.
int openTerminal() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && !::isatty(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int characterOf(cc_t c) { return c != _POSIX_VDISABLE ? c : -1; }

}  // namespace

struct Terminal::State {
    State() = default;
    // Puts the terminal back as it was found.
    ~State() {
        endLoan();
        if (keyModeTaken) putBack();
        signals.reset();
        if (fd >= 0) ::close(fd);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    Terminal* owner = nullptr;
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
    bool keyModeHeld = false;  // the terminal is in our key mode
    bool keyModeTaken = false;
    // The signals that end or stop the program, caught while key mode is
    // taken: they release the terminal, as does the program's exit.
    std::optional<CaughtSignals> signals;
    // The loan: the settings found at its first lend, and those lent.
    bool lent = false;
    termios beforeLoan{};
    termios loanSettings{};

    bool inForeground() const { return ::tcgetpgrp(fd) == ::getpgrp(); }

    // Not from the background, where setting the terminal would stop the
    // program; the job control that sent it there keeps the user's settings.
    void putBack() {
        if (keyModeHeld && inForeground()) ::tcsetattr(fd, TCSANOW, &userSettings);
        keyModeHeld = false;
    }

    // Key mode again, unless the program now runs in the background, where
    // setting the terminal would stop it; it is then set when it comes back.
    void takeAgain() {
        if (!keyModeTaken || !inForeground()) return;
        if (::tcsetattr(fd, TCSANOW, &keySettings) == 0) keyModeHeld = true;
    }

    void endLoan() {
        takeBack();
        lent = false;
    }

    void takeBack() const {
        if (lent && inForeground()) ::tcsetattr(fd, TCSANOW, &beforeLoan);
    }
};

Terminal::Terminal() : state_(std::make_unique<State>()) { state_->owner = this; }

Terminal::~Terminal() = default;

bool Terminal::open() { return state_->terminal() >= 0; }

void Terminal::takeKeyMode() {
    State& s = *state_;
    if (s.keyModeTaken || !open() || ::tcgetattr(s.fd, &s.userSettings) != 0) return;
    s.keyModeTaken = true;
    s.keySettings = s.userSettings;
    s.keySettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    s.keySettings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    s.keySettings.c_cc[VMIN] = 1;
    s.keySettings.c_cc[VTIME] = 0;
    s.keySettings.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is a key, as at a console
    s.signals.emplace(this);
    s.takeAgain();
}

// Standard input is the terminal the keys come from, the controlling
// terminal of our session: the program edits the lines typed there itself.
bool Terminal::typesStandardInput() const {
    return state_->keyModeTaken && ::isatty(STDIN_FILENO) && ::tcgetsid(STDIN_FILENO) == ::getsid(0);
}

// On a stop or an ending signal, and at exit: as the user had it.
void Terminal::release() {
    State& s = *state_;
    if (s.keyModeTaken) s.putBack();
    else s.takeBack();
}

// A line the program reads ends with Enter even in our key mode (which
// leaves CR as it is), and Ctrl-Z stops it (key mode takes Ctrl-Z for a key).
void Terminal::lend() {
    State& s = *state_;
    if (!open() || !s.inForeground()) return;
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

void Terminal::endLoan() { state_->endLoan(); }

Terminal::Native Terminal::native() { return Native(*state_); }

// Signals caught are held outside the wait, which lets them in as it
// starts, so that none comes between the look for them and the wait.
int Terminal::Native::readByte(int waitMs, const std::function<void()>& continued) {
    State& s = state_;
    if (s.terminal() < 0) return noMoreBytes;
    bool waited = false;
    for (;;) {
        if (actOnSignals()) continued();
        if (!s.keyModeHeld) s.takeAgain();  // came back from the background
        unsigned char byte;
        const ssize_t got = ::read(s.fd, &byte, 1);
        if (got == 1) return byte;
        if (got == 0) return noMoreBytes;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            if (interruptedCall()) continue;
            return noMoreBytes;
        }
        if (waited && waitMs >= 0) return timedOut;
        atTestPoint("key-wait");  // a signal here, after the look, must not wait for a key
        const sigset_t catchable = catchableSignals();
        sigset_t mask;
        ::sigprocmask(SIG_BLOCK, &catchable, &mask);
        if (!signalCaught()) {
            pollfd ready{s.fd, POLLIN, 0};
            const timespec wait{waitMs / 1000, (waitMs % 1000) * 1'000'000L};
            waited = ::ppoll(&ready, 1, waitMs >= 0 ? &wait : nullptr, &mask) == 0;
        }
        ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    }
}

void Terminal::Native::write(std::string_view text) {
    const int fd = state_.fd;
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t put = ::write(fd, text.data() + at, text.size() - at);
        if (put > 0) {
            at += static_cast<std::size_t>(put);
        } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && !interruptedCall()) break;
        } else if (put == 0 || !interruptedCall()) {
            break;
        }
    }
}

Terminal::Native::Editing Terminal::Native::editing() const {
    const termios& user = state_.userSettings;
    Editing editing;
    editing.erase = characterOf(user.c_cc[VERASE]);
    editing.kill = characterOf(user.c_cc[VKILL]);
    editing.wordErase = characterOf(user.c_cc[VWERASE]);
    editing.endOfFile = characterOf(user.c_cc[VEOF]);
    editing.utf8 = (user.c_iflag & IUTF8) != 0;  // the terminal's own word on it
    return editing;
}

int Terminal::Native::columns() const {
    winsize size{};
    return ::ioctl(state_.fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void Terminal::Native::resume() {
    if (state_.lent) state_.owner->lend();
    else state_.takeAgain();
}
