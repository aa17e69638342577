// Keys from the controlling terminal, or from standard input without one.
// From openKeyboard on, the terminal stays in key mode (no echo, no line
// buffering) for the whole run, so that keys typed ahead wait for the read
// that takes them; lines typed at it are edited and echoed by the program
// itself. The user's settings come back at exit, on a terminating signal,
// and while the program is stopped.

#include "app/console/keyboard.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "app/console/line_editor.h"
#include "app/console/terminal_keys.h"
#include "text/apstring.h"
#include "text/textstream.h"

namespace {

int openTerminal() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && !::isatty(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int terminal() {
    static const int fd = openTerminal();
    return fd;
}

// The user's settings and ours; what the signal handlers need.
termios userSettings;
termios keySettings;
volatile std::sig_atomic_t keyModeHeld = 0;  // the terminal is in our key mode
bool keyboardOpened = false;

void putBack() {
    if (keyModeHeld) ::tcsetattr(terminal(), TCSANOW, &userSettings);
    keyModeHeld = 0;
}

// Key mode again, unless the program now runs in the background, where
// setting the terminal would stop it; it is then set when it comes back.
void takeAgain() {
    if (!keyboardOpened || ::tcgetpgrp(terminal()) != ::getpgrp()) return;
    if (::tcsetattr(terminal(), TCSANOW, &keySettings) == 0) keyModeHeld = 1;
}

// Every signal whose default action ends the program, those that dump
// core included: the terminal is put back before the program ends. The
// real-time signals, which end it too, are added where they are handled.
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

void putBackAndEnd(int signal) {
    putBack();
    ::signal(signal, SIG_DFL);
    // The signal is blocked while its handler runs; it takes its usual
    // effect as soon as the handler returns. A fault (SIGSEGV and the
    // like) happens again when the handler returns, now with that effect.
    ::raise(signal);
}

// The handler in place before the stop is back after it: this one, or
// that of a running converter, which passes its stops on to this one.
void putBackAndStop(int) {
    const int savedErrno = errno;
    putBack();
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
    takeAgain();
    errno = savedErrno;
}

// Also after a stop the program could not see coming (SIGSTOP, a debugger).
void continued(int) {
    const int savedErrno = errno;
    takeAgain();
    errno = savedErrno;
}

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

// One byte from the terminal, 0–255; noMoreBytes when it is gone;
// timedOut when waitMs (if not negative) passed without one.
int readByte(int waitMs) {
    const int fd = terminal();
    if (!keyModeHeld) takeAgain();  // came back from the background
    if (waitMs >= 0) {
        pollfd ready{fd, POLLIN, 0};
        int n;
        do n = ::poll(&ready, 1, waitMs);
        while (n < 0 && errno == EINTR);
        if (n == 0) return terminal_keys::timedOut;
    }
    unsigned char byte;
    for (;;) {
        const ssize_t got = ::read(fd, &byte, 1);
        if (got == 1) return byte;
        if (got == 0 || errno != EINTR) return terminal_keys::noMoreBytes;
    }
}

int eraseCharacter() {
    const cc_t erase = userSettings.c_cc[VERASE];
    return erase != _POSIX_VDISABLE ? erase : -1;
}

int characterOf(cc_t c) { return c != _POSIX_VDISABLE ? c : -1; }

// The next key from the terminal; sequences that stand for no key we know
// are passed over.
Key terminalKey() {
    openKeyboard();
    for (;;) {
        if (const terminal_keys::DecodedKey key = terminal_keys::decodeKey(readByte, eraseCharacter())) return *key;
    }
}

// The next byte of standard input as a key.
Key standardInputKey() {
    char c;
    if (TextStream::standardInput().get(c)) return Key::character(static_cast<unsigned char>(c));
    return Key::noMoreKeys;
}

// Standard input is the terminal the keys come from, the controlling
// terminal of our session: the program edits the lines typed there itself.
bool typingAtTerminal() {
    return keyboardOpened && ::isatty(STDIN_FILENO) && ::tcgetsid(STDIN_FILENO) == ::getsid(0);
}

void writeToTerminal(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t put = ::write(terminal(), text.data() + at, text.size() - at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
    }
}

bool linesEnded = false;

// One line typed at the terminal, echoed and edited with the terminal's
// own erase, kill, word-erase and end-of-file characters. Once the input
// has ended, every line is empty.
std::string editedLine(int startColumn) {
    if (linesEnded) return "";
    const EditingCharacters characters{characterOf(userSettings.c_cc[VKILL]),
                                       characterOf(userSettings.c_cc[VWERASE]),
                                       characterOf(userSettings.c_cc[VEOF])};
    LineEdit edit;
    edit.startColumn = startColumn;
    winsize size{};
    if (::ioctl(terminal(), TIOCGWINSZ, &size) == 0) edit.width = size.ws_col;
    edit.utf8 = (userSettings.c_iflag & IUTF8) != 0;  // the terminal's own word on it
    while (!edit.done) {
        const Key key = terminalKey();
        if (key == Key::noMoreKeys) {
            edit.inputEnded = true;
            break;
        }
        writeToTerminal(applyKey(edit, key, characters));
    }
    linesEnded = edit.inputEnded;
    return edit.line;
}

}  // namespace

void openKeyboard() {
    if (keyboardOpened || terminal() < 0 || ::tcgetattr(terminal(), &userSettings) != 0) return;
    keyboardOpened = true;
    keySettings = userSettings;
    keySettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    keySettings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    keySettings.c_cc[VMIN] = 1;
    keySettings.c_cc[VTIME] = 0;
    keySettings.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is a key, as at a console
    for (const int signal : endingSignals) handle(signal, putBackAndEnd);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) handle(signal, putBackAndEnd);
    handle(SIGTSTP, putBackAndStop);
    handle(SIGCONT, continued);
    std::atexit(putBack);
    takeAgain();
}

bool hasKeyboard() { return terminal() >= 0; }

// With a controlling terminal, keys come from it, whatever standard input is.
Key readKey() { return terminal() >= 0 ? terminalKey() : standardInputKey(); }

// Lines from anywhere but the terminal need no mode: the terminal stays
// in key mode while they are read.
void readEnteredLine(apstring& line, int startColumn) {
    if (!typingAtTerminal()) {
        readLine(TextStream::standardInput(), line);
        return;
    }
    const std::string typed = editedLine(startColumn);
    line = "";
    line.appendChars(typed);
}
