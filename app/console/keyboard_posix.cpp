// Keys from the controlling terminal, held in key mode by its owner
// (text/terminal.h): bytes decoded into keys, and lines typed at it edited
// and echoed by the program itself.

#include "app/console/keyboard.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "app/console/line_editor.h"
#include "app/console/terminal_keys.h"
#include "text/apstring.h"
#include "text/terminal.h"

namespace {

// One byte from the terminal, 0–255; noMoreBytes when it is gone;
// timedOut when waitMs (if not negative) passed without one.
int readByte(Terminal& terminal, int waitMs) {
    const int fd = static_cast<int>(terminal.device());
    terminal.keepKeyMode();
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

void writeToTerminal(const Terminal& terminal, const std::string& text) {
    const int fd = static_cast<int>(terminal.device());
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t put = ::write(fd, text.data() + at, text.size() - at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
    }
}

}  // namespace

// The next key from the terminal; sequences that stand for no key we know
// are passed over.
Key Keyboard::terminalKey() {
    open();
    const int erase = terminal_.editing().erase;
    for (;;) {
        const auto nextByte = [this](int waitMs) { return readByte(terminal_, waitMs); };
        if (const terminal_keys::DecodedKey key = terminal_keys::decodeKey(nextByte, erase)) return *key;
    }
}

// One line typed at the terminal, echoed and edited with the terminal's
// own erase, kill, word-erase and end-of-file characters. Once the input
// has ended, every line is empty.
void Keyboard::readLineAtTerminal(apstring& line, int startColumn) {
    line = "";
    if (linesEnded_) return;
    const Terminal::Editing editing = terminal_.editing();
    const EditingCharacters characters{editing.kill, editing.wordErase, editing.endOfFile};
    LineEdit edit;
    edit.startColumn = startColumn;
    edit.width = terminal_.columns();
    edit.utf8 = editing.utf8;
    while (!edit.done) {
        const Key key = terminalKey();
        if (key == Key::noMoreKeys) {
            edit.inputEnded = true;
            break;
        }
        writeToTerminal(terminal_, applyKey(edit, key, characters));
    }
    linesEnded_ = edit.inputEnded;
    line.appendChars(edit.line);
}
