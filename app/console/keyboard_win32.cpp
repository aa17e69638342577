// Keys from the console, held in key mode by its owner (text/terminal.h):
// read one input event at a time without echo, even when standard input is
// redirected. A line typed at the console is read by its owner, in the
// console's line mode.

#include "app/console/keyboard.h"

#include <optional>
#include <windows.h>

#include "app/console/keycodes.h"
#include "text/apstring.h"
#include "text/terminal.h"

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

}  // namespace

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

// The console edits and echoes a line typed at it itself.
void Keyboard::readLineAtTerminal(apstring& line, std::string_view) { terminal_.readConsoleLine(line); }
