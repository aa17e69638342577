// Keys from the controlling terminal, read one at a time in raw mode. The
// terminal's settings are put back after every key, and also when a
// terminating signal arrives in the middle of a read.

#include "app/keyboard.h"

#include "app/keycodes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int noKey = -2;             // a byte sequence that is no key we know
constexpr int timedOut = -3;
constexpr int escapeWaitMs = 50;      // a lone Esc is not followed within this
constexpr int sequenceWaitMs = 200;   // the rest of a sequence comes this fast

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

// What a signal handler needs to put the terminal back.
int signalTerminal = -1;
termios savedSettings;
volatile std::sig_atomic_t rawActive = 0;

constexpr int restoringSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction previousActions[sizeof restoringSignals / sizeof restoringSignals[0]];

void restoreAndRaise(int signal) {
    if (rawActive) ::tcsetattr(signalTerminal, TCSANOW, &savedSettings);
    rawActive = 0;
    for (std::size_t i = 0; i < std::size(restoringSignals); ++i)
        if (restoringSignals[i] == signal) ::sigaction(signal, &previousActions[i], nullptr);
    // The signal is blocked while its handler runs; it takes its usual
    // effect as soon as the handler returns.
    ::raise(signal);
}

// Raw mode for the time of one key: no echo, no line buffering, CR kept as
// CR. Ctrl-C and Ctrl-\ still raise their signals; Ctrl-Z comes as a key.
class RawMode {
public:
    explicit RawMode(int fd) : fd_(fd), active_(::tcgetattr(fd, &savedSettings) == 0) {
        if (!active_) return;
        erase_ = savedSettings.c_cc[VERASE];
        signalTerminal = fd;
        struct sigaction handler {};
        handler.sa_handler = restoreAndRaise;
        sigemptyset(&handler.sa_mask);
        for (std::size_t i = 0; i < std::size(restoringSignals); ++i) {
            ::sigaction(restoringSignals[i], nullptr, &previousActions[i]);
            if (previousActions[i].sa_handler != SIG_IGN)
                ::sigaction(restoringSignals[i], &handler, nullptr);
        }
        termios raw = savedSettings;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw.c_cc[VSUSP] = _POSIX_VDISABLE;
        rawActive = 1;
        ::tcsetattr(fd, TCSANOW, &raw);
    }
    ~RawMode() {
        if (!active_) return;
        ::tcsetattr(fd_, TCSANOW, &savedSettings);
        rawActive = 0;
        for (std::size_t i = 0; i < std::size(restoringSignals); ++i)
            if (previousActions[i].sa_handler != SIG_IGN)
                ::sigaction(restoringSignals[i], &previousActions[i], nullptr);
    }
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

    // The terminal's erase character (DEL on most), or -1 when it has none.
    int erase() const { return active_ && erase_ != _POSIX_VDISABLE ? erase_ : -1; }

private:
    int fd_;
    bool active_;
    cc_t erase_ = _POSIX_VDISABLE;
};

// One byte from the terminal, 0–255; -1 when it is gone; timedOut when
// waitMs (if not negative) passed without one.
int readByte(int fd, int waitMs) {
    if (waitMs >= 0) {
        pollfd ready{fd, POLLIN, 0};
        int n;
        do n = ::poll(&ready, 1, waitMs);
        while (n < 0 && errno == EINTR);
        if (n == 0) return timedOut;
    }
    unsigned char byte;
    for (;;) {
        const ssize_t got = ::read(fd, &byte, 1);
        if (got == 1) return byte;
        if (got == 0 || errno != EINTR) return -1;
    }
}

// The modifier of an xterm-style parameter list such as "1;5": the second
// number less one is a bit set of Shift (1), Alt (2) and Ctrl (4).
Modifier modifierOfParameters(const std::string& parameters) {
    const std::size_t semicolon = parameters.find(';');
    if (semicolon == std::string::npos) return Modifier::none;
    const int bits = std::atoi(parameters.c_str() + semicolon + 1) - 1;
    const bool alt = bits & 2;
    const bool ctrl = bits & 4;
    if (alt && !ctrl) return Modifier::alt;
    if (ctrl && !alt) return Modifier::ctrl;
    return bits & 1 ? Modifier::shift : Modifier::none;
}

// The key a finished CSI (ESC [) or SS3 (ESC O) sequence stands for, as
// packed codes, or noKey.
int keyOfSequence(const std::string& parameters, char final) {
    const Modifier modifier = modifierOfParameters(parameters);
    const auto codes = [modifier](SpecialKey key) { return specialKeyCodes(key, modifier); };
    switch (final) {
    case 'A': return codes(SpecialKey::up);
    case 'B': return codes(SpecialKey::down);
    case 'C': return codes(SpecialKey::right);
    case 'D': return codes(SpecialKey::left);
    case 'H': return codes(SpecialKey::home);
    case 'F': return codes(SpecialKey::end);
    case 'P': return codes(SpecialKey::f1);
    case 'Q': return codes(SpecialKey::f2);
    case 'R': return codes(SpecialKey::f3);
    case 'S': return codes(SpecialKey::f4);
    case 'Z': return specialKeyCodes(SpecialKey::tab, Modifier::shift);  // Shift-Tab
    case '~': break;
    default: return noKey;
    }
    const int number = std::atoi(parameters.c_str());  // stops at ';'
    switch (number) {
    case 1: case 7: return codes(SpecialKey::home);
    case 2: return codes(SpecialKey::insert);
    case 3: return codes(SpecialKey::remove);
    case 4: case 8: return codes(SpecialKey::end);
    case 5: return codes(SpecialKey::pageUp);
    case 6: return codes(SpecialKey::pageDown);
    case 11: case 12: case 13: case 14: case 15:
        return codes(static_cast<SpecialKey>(static_cast<int>(SpecialKey::f1) + number - 11));
    case 17: case 18: case 19: case 20: case 21:
        return codes(static_cast<SpecialKey>(static_cast<int>(SpecialKey::f6) + number - 17));
    case 23: return codes(SpecialKey::f11);
    case 24: return codes(SpecialKey::f12);
    default: return noKey;
    }
}

// Reads the rest of a sequence after ESC and its introducer, all of it,
// so that nothing of it is left for whoever reads the terminal next.
int readSequence(int fd, int introducer) {
    std::string parameters;
    int byte = readByte(fd, sequenceWaitMs);
    if (introducer == '[' && byte == '[') {  // Linux console: ESC [ [ A .. E
        byte = readByte(fd, sequenceWaitMs);
        return byte >= 'A' && byte <= 'E'
                   ? specialKeyCodes(static_cast<SpecialKey>(static_cast<int>(SpecialKey::f1) + byte - 'A'),
                                     Modifier::none)
                   : noKey;
    }
    while (byte >= 0x20 && byte <= 0x3F) {
        if (parameters.size() < 16) parameters += static_cast<char>(byte);
        byte = readByte(fd, sequenceWaitMs);
    }
    if (byte < 0x40 || byte > 0x7E) return noKey;
    return keyOfSequence(parameters, static_cast<char>(byte));
}

int queuedCode = -1;  // the second code of a two-code key
int queuedByte = -1;  // a byte read after ESC that began another key

// One key as packed codes (or a plain code), -1 when the terminal is gone.
int readKey(int fd) {
    const RawMode raw(fd);
    int byte = queuedByte >= 0 ? queuedByte : readByte(fd, -1);
    queuedByte = -1;
    if (byte == 27) {
        const int next = readByte(fd, escapeWaitMs);
        if (next == '[' || next == 'O') return readSequence(fd, next);
        if (next >= 0) queuedByte = next;
        return 27;
    }
    if (byte >= 0 && byte == raw.erase()) return 8;
    return byte;
}

}  // namespace

bool keyboardAttached() { return terminal() >= 0; }

int readKeyboardCode() {
    if (queuedCode >= 0) {
        const int code = queuedCode;
        queuedCode = -1;
        return code;
    }
    for (;;) {
        const int key = readKey(terminal());
        if (key == noKey) continue;
        if (key < 0) return -1;
        if (key & twoCodes) {
            queuedCode = secondOf(key);
            return prefixOf(key);
        }
        return key;
    }
}
