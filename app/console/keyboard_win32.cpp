// Keys from the console, held in key mode by its owner (system/terminal.h):
// read one input event at a time without echo, even when standard input is
// redirected. A line typed at the console is read as characters, with the
// console in its line mode for the time of the read, so that the console
// edits and echoes it.

#include "app/console/keyboard.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <windows.h>

#include "app/console/keycodes.h"
#include "system/console_win32.h"
#include "system/files.h"
#include "system/system.h"
#include "system/terminal.h"
#include "text/apstring.h"
#include "system/encoding_win32.h"

namespace {

Modifier modifierOf(DWORD state) {
    // AltGr is Ctrl and Alt together: it types characters, it is no chord.
    const bool alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    const bool ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    if (alt && !ctrl) return Modifier::alt;
    if (ctrl && !alt) return Modifier::ctrl;
    if (state & SHIFT_PRESSED) return Modifier::shift;
    return Modifier::none;
}

bool specialKeyOf(WORD virtualKey, SpecialKey& key) {
    switch (virtualKey) {
    case VK_UP: key = SpecialKey::up; return true;
    case VK_DOWN: key = SpecialKey::down; return true;
    case VK_LEFT: key = SpecialKey::left; return true;
    case VK_RIGHT: key = SpecialKey::right; return true;
    case VK_HOME: key = SpecialKey::home; return true;
    case VK_END: key = SpecialKey::end; return true;
    case VK_PRIOR: key = SpecialKey::pageUp; return true;
    case VK_NEXT: key = SpecialKey::pageDown; return true;
    case VK_INSERT: key = SpecialKey::insert; return true;
    case VK_DELETE: key = SpecialKey::remove; return true;
    case VK_TAB: key = SpecialKey::tab; return true;
    default:
        if (virtualKey >= VK_F1 && virtualKey <= VK_F12) {
            key = functionKey(virtualKey - VK_F1 + 1);
            return true;
        }
        return false;
    }
}

// The key of one console input event; none for events that type nothing
// (releases, modifiers alone, mouse, focus and size events).
std::optional<Key> keyOfEvent(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return std::nullopt;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const Modifier modifier = modifierOf(key.dwControlKeyState);
    SpecialKey special;
    const int character = static_cast<unsigned char>(key.uChar.AsciiChar);
    if (specialKeyOf(key.wVirtualKeyCode, special) &&
        (special != SpecialKey::tab || modifier != Modifier::none || character == 0))
        return specialKeyCodes(special, modifier, (key.dwControlKeyState & ENHANCED_KEY) != 0);
    if (modifier == Modifier::alt && character != 0) return altChordCodes(character);
    if (character == 0) return std::nullopt;
    return Key::character(character);
}

// Standard input read from the console as characters, not as its code
// page's bytes, and handed out as UTF-8: the reads a text stream of typed
// lines is given. What does not fit the caller's buffer waits for the next
// read; so does the first half of a surrogate pair.
class ConsoleCharacters : public System {
public:
    std::ptrdiff_t readFile(FileHandle file, char* buffer, std::size_t size, int& error) override {
        const HANDLE console = reinterpret_cast<HANDLE>(file);  // NOLINT(performance-no-int-to-ptr)
        while (pending_.empty()) {
            wchar_t characters[consoleReadLimit / 4];
            std::size_t count = carried_.size();
            carried_.copy(characters, count);
            carried_.clear();
            DWORD got = 0;
            if (!::ReadConsoleW(console, characters + count, static_cast<DWORD>(std::size(characters) - count), &got,
                                nullptr)) {
                error = static_cast<int>(::GetLastError());
                return -1;
            }
            if (got == 0) return 0;
            count += got;
            if (characters[count - 1] >= 0xD800 && characters[count - 1] <= 0xDBFF)
                carried_.assign(1, characters[--count]);
            pending_ = utf8Of(characters, count);
        }
        const std::size_t part = std::min(size, pending_.size());
        pending_.copy(buffer, part);
        pending_.erase(0, part);
        return static_cast<std::ptrdiff_t>(part);
    }

private:
    std::string pending_;
    std::wstring carried_;
};

}  // namespace

// The lines typed at the console, from standard input when it is the console.
struct Keyboard::AtTerminal {
    ConsoleCharacters characters;
    TextStream lines{LentFile{characters.standardInputHandle()}, characters};
};

Keyboard::Keyboard(Terminal& terminal, System& system)
    : terminal_(terminal), standardInput_(LentFile{system.standardInputHandle()}, system),
      atTerminal_(std::make_unique<AtTerminal>()) {}

Keyboard::~Keyboard() = default;

// The next key from the console; a console that cannot be read any more
// is gone for good.
Key Keyboard::terminalKey() {
    const HANDLE console = reinterpret_cast<HANDLE>(terminal_.device());  // NOLINT(performance-no-int-to-ptr)
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        open();
        if (!::ReadConsoleInputA(console, &record, 1, &count)) return Key::noMoreKeys;
        if (count == 0) continue;
        if (const std::optional<Key> key = keyOfEvent(record)) return *key;
    }
}

// The console edits and echoes a line typed at it itself, in its line mode.
void Keyboard::readTypedLineAtTerminal(apstring& line, std::string_view) {
    terminal_.enterLineMode();
    readLine(atTerminal_->lines, line);
    terminal_.leaveLineMode();
}

void Keyboard::dropTypedAhead() {}

int Keyboard::terminalReadError() const { return atTerminal_->lines.error(); }
