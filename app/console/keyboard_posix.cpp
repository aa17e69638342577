// Keys from the controlling terminal, held in key mode by its owner
// (system/terminal.h): bytes decoded into keys, and lines typed at it edited
// and echoed by the program itself.

#include "app/console/keyboard.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "app/console/line_editor.h"
#include "app/console/terminal_keys.h"
#include "text/apstring.h"
#include "system/caught_signals_posix.h"
#include "system/files.h"
#include "system/system.h"
#include "system/terminal.h"
#include "system/test_points.h"

namespace {

// One byte from the terminal, 0–255; noMoreBytes when it is gone;
// timedOut when waitMs (if not negative) passed without one. The terminal
// is read without blocking (terminal.h): a byte typed ahead costs one read.
// While it waits for one, the signals caught are acted on
// (system/caught_signals_posix.h): an ending one ends the program, a stop
// stops it, and after a continue, continued() is called. They are held
// outside the wait, which lets them in as it starts, so that none comes
// between the look and the wait.
template <typename Continued>
int readByte(Terminal& terminal, int waitMs, Continued continued) {
    const int fd = static_cast<int>(terminal.device());
    bool waited = false;
    for (;;) {
        if (actOnSignals()) continued();
        terminal.keepKeyMode();
        unsigned char byte;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got == 1) return byte;
        if (got == 0) return terminal_keys::noMoreBytes;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            if (interruptedCall()) continue;
            return terminal_keys::noMoreBytes;
        }
        if (waited && waitMs >= 0) return terminal_keys::timedOut;
        atTestPoint("key-wait");  // a signal here, after the look, must not wait for a key
        const sigset_t catchable = catchableSignals();
        sigset_t mask;
        ::sigprocmask(SIG_BLOCK, &catchable, &mask);
        if (!SignalTargets::caught) {
            pollfd ready{fd, POLLIN, 0};
            const timespec wait{waitMs / 1000, (waitMs % 1000) * 1'000'000L};
            waited = ::ppoll(&ready, 1, waitMs >= 0 ? &wait : nullptr, &mask) == 0;
        }
        ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    }
}

// The terminal takes all of text, waiting where its output is full.
void writeToTerminal(Terminal& terminal, const std::string& text) {
    const int fd = static_cast<int>(terminal.device());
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

}  // namespace

// The line being typed at the terminal and its prompt, while it is; whether
// the terminal's typed lines have ended.
struct Keyboard::AtTerminal {
    LineEdit* lineBeingTyped = nullptr;
    std::string_view prompt;
    bool linesEnded = false;
};

Keyboard::Keyboard(Terminal& terminal, System& system)
    : terminal_(terminal), standardInput_(LentFile{system.standardInputHandle()}, system),
      atTerminal_(std::make_unique<AtTerminal>()) {}

Keyboard::~Keyboard() = default;

// The next key from the terminal; sequences that stand for no key we know
// are passed over.
Key Keyboard::terminalKey() {
    open();
    const int erase = terminal_.editing().erase;
    for (;;) {
        const auto nextByte = [this](int waitMs) { return readByte(terminal_, waitMs, [this] { showLineAgain(); }); };
        if (const terminal_keys::DecodedKey key = terminal_keys::decodeKey(nextByte, erase)) return *key;
    }
}

void Keyboard::dropTypedAhead() {
    if (!terminal_.open()) return;
    while (readByte(terminal_, 0, [] {}) >= 0) {
    }
}

// One line typed at the terminal, echoed and edited with the terminal's
// own erase, kill, word-erase and end-of-file characters. Once the input
// has ended, every line is empty.
void Keyboard::readTypedLineAtTerminal(apstring& line, std::string_view prompt) {
    AtTerminal& at = *atTerminal_;
    line = "";
    if (at.linesEnded) return;
    const Terminal::Editing editing = terminal_.editing();
    const EditingCharacters characters{editing.kill, editing.wordErase, editing.endOfFile};
    LineEdit edit;
    edit.startColumn = static_cast<int>(prompt.size());
    edit.width = terminal_.columns();
    edit.utf8 = editing.utf8;
    at.lineBeingTyped = &edit;
    at.prompt = prompt;
    while (!edit.done) {
        const Key key = terminalKey();
        if (key == Key::noMoreKeys) {
            edit.inputEnded = true;
            break;
        }
        writeToTerminal(terminal_, applyKey(edit, key, characters));
    }
    at.lineBeingTyped = nullptr;
    at.linesEnded = edit.inputEnded;
    line.appendChars(edit.line);
}

// After a stop and a continue, the line being typed is shown again with its
// prompt, as a line editor does: the screen may have been written over.
void Keyboard::showLineAgain() {
    const AtTerminal& at = *atTerminal_;
    if (at.lineBeingTyped != nullptr) writeToTerminal(terminal_, redrawLine(*at.lineBeingTyped, at.prompt));
}

// The program edits lines typed here itself: reading them fails only as a
// key read does, which ends the input.
int Keyboard::terminalReadError() const { return 0; }
