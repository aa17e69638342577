// Keys from the console, read one at a time without echo, even when
// standard input is redirected; from standard input without a console.
// From openKeyboard on, the console stays in key mode (no line editing, no
// echo) for the whole run, so that keys typed ahead wait for the read that
// takes them; a line typed at the console switches it to line mode for
// the time of the read. The console's mode is put back at exit, and when
// Ctrl-C or the closing of the window ends the program.

#include "app/console/keyboard.h"

#include <cstdlib>
#include <optional>
#include <windows.h>

#include "app/console/keycodes.h"
#include "text/apstring.h"
#include "text/textstream.h"

namespace {

HANDLE openConsoleInput() {
    const HANDLE handle = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode;
    if (handle != INVALID_HANDLE_VALUE && !::GetConsoleMode(handle, &mode)) {
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

HANDLE console() {
    static const HANDLE handle = openConsoleInput();
    return handle;
}

// The user's mode, and whether ours is set; what the control handler needs.
DWORD userMode = 0;
volatile LONG keyboardTaken = 0;

void putBack() {
    if (::InterlockedExchange(&keyboardTaken, 0)) ::SetConsoleMode(console(), userMode);
}

BOOL WINAPI putBackOnControl(DWORD) {
    putBack();
    return FALSE;  // the usual handling follows: the program ends
}

constexpr DWORD lineBits = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

// Key mode: no line editing, no echo, no escape sequences in place of
// keys. Ctrl-C still ends the program.
DWORD keyMode() {
    return (userMode & ~static_cast<DWORD>(lineBits | ENABLE_VIRTUAL_TERMINAL_INPUT)) | ENABLE_PROCESSED_INPUT;
}

// Line mode, with the console's own editing and echo.
DWORD lineMode() { return keyMode() | lineBits; }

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

void openKeyboard() {
    if (keyboardTaken || console() == INVALID_HANDLE_VALUE || !::GetConsoleMode(console(), &userMode)) return;
    ::SetConsoleCtrlHandler(putBackOnControl, TRUE);
    std::atexit(putBack);
    ::InterlockedExchange(&keyboardTaken, 1);
    ::SetConsoleMode(console(), keyMode());
    // Wine's console puts a terminal into its raw mode only when it is
    // first asked for input; until then keys typed ahead are echoed and
    // edited by the terminal. A look at the input (which takes nothing)
    // asks at once.
    INPUT_RECORD record;
    DWORD count = 0;
    ::PeekConsoleInputW(console(), &record, 1, &count);
}

namespace {

// The next key from the console; a console that cannot be read any more
// is gone for good.
Key consoleKey() {
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        openKeyboard();
        if (!::ReadConsoleInputA(console(), &record, 1, &count)) return Key::noMoreKeys;
        if (count == 0) continue;
        if (const std::optional<Key> key = keyOfEvent(record)) return *key;
    }
}

// The next byte of standard input as a key.
Key standardInputKey() {
    char c;
    if (TextStream::standardInput().get(c)) return Key::character(static_cast<unsigned char>(c));
    return Key::noMoreKeys;
}

// Standard input is this console: its lines are read in line mode.
bool typingAtConsole() {
    DWORD mode;
    return keyboardTaken && ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode);
}

}  // namespace

bool hasKeyboard() { return console() != INVALID_HANDLE_VALUE; }

// With a console, keys come from it, whatever standard input is.
Key readKey() { return console() != INVALID_HANDLE_VALUE ? consoleKey() : standardInputKey(); }

// The console edits and echoes a line typed at it itself, in its line
// mode for the time of the read; lines from anywhere else need no mode.
void readEnteredLine(apstring& line, int) {
    if (typingAtConsole()) ::SetConsoleMode(console(), lineMode());
    readLine(TextStream::standardInput(), line);
    // Not when Ctrl-C or the closing of the window gave the console back
    // in the meantime: the program is ending.
    if (typingAtConsole()) ::SetConsoleMode(console(), keyMode());
}
