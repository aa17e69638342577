// Keys from the controlling terminal, held in key mode by its owner
// (system/terminal.h): bytes decoded into keys, and lines typed at it edited
// and echoed by the program itself.

#include "app/console/keyboard.h"

#include <string>

#include "app/console/line_editor.h"
#include "app/console/terminal_keys.h"
#include "system/system.h"
#include "system/terminal_posix.h"
#include "text/apstring.h"

static_assert(Terminal::Native::noMoreBytes == terminal_keys::noMoreBytes);
static_assert(Terminal::Native::timedOut == terminal_keys::timedOut);

// The line being typed at the terminal and its prompt, while it is; whether
// the terminal's typed lines have ended.
struct Keyboard::AtTerminal {
    LineEdit* lineBeingTyped = nullptr;
    std::string_view prompt;
    bool linesEnded = false;

    // After a stop and a continue, the line being typed is shown again with
    // its prompt, as a line editor does: the screen may have been written over.
    void showLineAgain(Terminal::Native& native) const {
        if (lineBeingTyped != nullptr) native.write(redrawLine(*lineBeingTyped, prompt));
    }
};

Keyboard::Keyboard(Terminal& terminal, System& system)
    : terminal_(terminal), standardInput_(LentFile{system.standardInputHandle()}, system),
      atTerminal_(std::make_unique<AtTerminal>()) {}

Keyboard::~Keyboard() = default;

// The next key from the terminal; sequences that stand for no key we know
// are passed over.
Key Keyboard::terminalKey() {
    open();
    Terminal::Native native = terminal_.native();
    const int erase = native.editing().erase;
    const std::function<void()> continued = [this, &native] { atTerminal_->showLineAgain(native); };
    for (;;) {
        const auto nextByte = [&](int waitMs) { return native.readByte(waitMs, continued); };
        if (const terminal_keys::DecodedKey key = terminal_keys::decodeKey(nextByte, erase)) return *key;
    }
}

void Keyboard::dropTypedAhead() {
    if (!terminal_.open()) return;
    Terminal::Native native = terminal_.native();
    const std::function<void()> continued = [] {};
    while (native.readByte(0, continued) >= 0) {
    }
}

// One line typed at the terminal, echoed and edited with the terminal's
// own erase, kill, word-erase and end-of-file characters. Once the input
// has ended, every line is empty.
void Keyboard::readTypedLineAtTerminal(apstring& line, std::string_view prompt) {
    AtTerminal& at = *atTerminal_;
    line = "";
    if (at.linesEnded) return;
    Terminal::Native native = terminal_.native();
    const Terminal::Native::Editing editing = native.editing();
    const EditingCharacters characters{editing.kill, editing.wordErase, editing.endOfFile};
    LineEdit edit;
    edit.startColumn = static_cast<int>(prompt.size());
    edit.width = native.columns();
    edit.utf8 = editing.utf8;
    at.lineBeingTyped = &edit;
    at.prompt = prompt;
    while (!edit.done) {
        const Key key = terminalKey();
        if (key == Key::noMoreKeys) {
            edit.inputEnded = true;
            break;
        }
        native.write(applyKey(edit, key, characters));
    }
    at.lineBeingTyped = nullptr;
    at.linesEnded = edit.inputEnded;
    line.appendChars(edit.line);
}

// The program edits lines typed here itself: reading them fails only as a
// key read does, which ends the input.
int Keyboard::terminalReadError() const { return 0; }
