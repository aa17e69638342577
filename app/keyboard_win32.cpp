// Keys from the console, read one at a time without echo, even when
// standard input is redirected. The console's mode is put back after
// every key, and when Ctrl-C or the closing of the window ends the program
// in the middle of a read.

#include "app/keyboard.h"

#include <windows.h>

#include "app/keycodes.h"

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

// What the control handler needs to put the console back.
DWORD savedMode = 0;
volatile LONG keyModeActive = 0;

BOOL WINAPI restoreOnControl(DWORD) {
    if (::InterlockedExchange(&keyModeActive, 0)) ::SetConsoleMode(console(), savedMode);
    return FALSE;  // the usual handling follows: the program ends
}

// Key mode for the time of one key: no line editing, no echo, no escape
// sequences in place of keys. Ctrl-C still ends the program.
class KeyMode {
public:
    KeyMode() : active_(::GetConsoleMode(console(), &savedMode) != 0) {
        if (!active_) return;
        static const bool handlerSet = ::SetConsoleCtrlHandler(restoreOnControl, TRUE) != 0;
        (void)handlerSet;
        const DWORD mode = savedMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                           ENABLE_VIRTUAL_TERMINAL_INPUT);
        ::InterlockedExchange(&keyModeActive, 1);
        ::SetConsoleMode(console(), mode | ENABLE_PROCESSED_INPUT);
    }
    ~KeyMode() {
        if (active_ && ::InterlockedExchange(&keyModeActive, 0)) ::SetConsoleMode(console(), savedMode);
    }
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

private:
    bool active_;
};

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
            key = static_cast<SpecialKey>(static_cast<int>(SpecialKey::f1) + (virtualKey - VK_F1));
            return true;
        }
        return false;
    }
}

// The key of one console input event as packed codes or a character code;
// 0 for events that are no key press (releases, modifiers alone, mouse,
// focus and size events).
int keyOfEvent(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return 0;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const Modifier modifier = modifierOf(key.dwControlKeyState);
    SpecialKey special;
    const int character = static_cast<unsigned char>(key.uChar.AsciiChar);
    if (specialKeyOf(key.wVirtualKeyCode, special) &&
        (special != SpecialKey::tab || modifier != Modifier::none || character == 0))
        return specialKeyCodes(special, modifier, (key.dwControlKeyState & ENHANCED_KEY) != 0);
    return character;
}

int queuedCode = -1;  // the second code of a two-code key

}  // namespace

bool keyboardAttached() { return console() != INVALID_HANDLE_VALUE; }

int readKeyboardCode() {
    if (queuedCode >= 0) {
        const int code = queuedCode;
        queuedCode = -1;
        return code;
    }
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        {
            const KeyMode keyMode;
            // A console that cannot be read any more is gone for good.
            if (!::ReadConsoleInputA(console(), &record, 1, &count)) return -1;
        }
        if (count == 0) continue;
        const int key = keyOfEvent(record);
        if (key == 0) continue;
        if (key & twoCodes) {
            queuedCode = secondOf(key);
            return prefixOf(key);
        }
        return key;
    }
}
