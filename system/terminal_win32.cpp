// The console. From takeKeyMode on, it stays in key mode (no line editing,
// no echo) for the whole run, so that keys typed ahead wait for the read
// that takes them; a line typed at it is read (by the keyboard) in line
// mode, the console editing and echoing it. The console's mode is put back at exit,
// and when Ctrl-C or the closing of the window ends the program. A program
// run on the console borrows it in line mode.

#include "system/terminal_win32.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <windows.h>

#include "system/console_win32.h"
#include "system/encoding_win32.h"
#include "system/system.h"

namespace {

HANDLE openConsoleInput() {
    const HANDLE handle = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode;
    if (handle != INVALID_HANDLE_VALUE && !::GetConsoleMode(handle, &mode)) {
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

constexpr DWORD lineBits = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

// The terminal held in key mode, put back at exit and on a control event
// that ends the program: the handlers are handed nothing else.
Terminal* volatile keyModeTerminal = nullptr;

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

ConsoleKey::Name nameOf(WORD virtualKey, int& function) {
    switch (virtualKey) {
    case VK_UP: return ConsoleKey::Name::up;
    case VK_DOWN: return ConsoleKey::Name::down;
    case VK_LEFT: return ConsoleKey::Name::left;
    case VK_RIGHT: return ConsoleKey::Name::right;
    case VK_HOME: return ConsoleKey::Name::home;
    case VK_END: return ConsoleKey::Name::end;
    case VK_PRIOR: return ConsoleKey::Name::pageUp;
    case VK_NEXT: return ConsoleKey::Name::pageDown;
    case VK_INSERT: return ConsoleKey::Name::insert;
    case VK_DELETE: return ConsoleKey::Name::remove;
    case VK_TAB: return ConsoleKey::Name::tab;
    default:
        if (virtualKey >= VK_F1 && virtualKey <= VK_F12) {
            function = virtualKey - VK_F1 + 1;
            return ConsoleKey::Name::function;
        }
        return ConsoleKey::Name::other;
    }
}

ConsoleKey keyOf(const KEY_EVENT_RECORD& event) {
    ConsoleKey key;
    key.name = nameOf(event.wVirtualKeyCode, key.function);
    const DWORD state = event.dwControlKeyState;
    key.alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    key.ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    key.shift = (state & SHIFT_PRESSED) != 0;
    key.editingPad = (state & ENHANCED_KEY) != 0;
    key.character = static_cast<unsigned char>(event.uChar.AsciiChar);
    return key;
}

}  // namespace

struct Terminal::State {
    State() = default;
    // Puts the console back as it was found.
    ~State() {
        endLoan();
        if (keyModeTerminal == owner) {
            putBack();
            keyModeTerminal = nullptr;
        }
        if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    Terminal* owner = nullptr;
    // Opened when first needed: a run that reads no key and runs no
    // program leaves the console alone.
    bool opened = false;
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE console() {
        if (!opened) {
            input = openConsoleInput();
            opened = true;
        }
        return input;
    }
    // The user's mode, and whether ours is set.
    DWORD userMode = 0;
    volatile LONG keyModeHeld = 0;
    // The loan: the mode found when it began.
    bool lent = false;
    DWORD beforeLoan = 0;
    // Lines typed at the console, read as characters.
    ConsoleCharacters typedLines;

    // Key mode: no line editing, no echo, no escape sequences in place of
    // keys. Ctrl-C still ends the program.
    DWORD keyMode() const {
        return (userMode & ~static_cast<DWORD>(lineBits | ENABLE_VIRTUAL_TERMINAL_INPUT)) | ENABLE_PROCESSED_INPUT;
    }
    // Line mode, with the console's own editing and echo.
    DWORD lineMode() const { return keyMode() | lineBits; }

    void putBack() {
        if (::InterlockedExchange(&keyModeHeld, 0)) ::SetConsoleMode(input, userMode);
    }

    void endLoan() {
        takeBack();
        lent = false;
    }

    void takeBack() const {
        if (lent) ::SetConsoleMode(input, beforeLoan);
    }

    // Standard input is this console, in key mode.
    bool typesStandardInput() const {
        DWORD mode;
        return keyModeHeld && ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode);
    }

    static void putBackAtExit() {
        if (Terminal* const terminal = keyModeTerminal) terminal->state_->putBack();
    }

    static BOOL WINAPI putBackOnControl(DWORD) {
        putBackAtExit();
        return FALSE;  // the usual handling follows: the program ends
    }
};

Terminal::Terminal() : state_(std::make_unique<State>()) { state_->owner = this; }

Terminal::~Terminal() = default;

bool Terminal::open() { return state_->console() != INVALID_HANDLE_VALUE; }

void Terminal::takeKeyMode() {
    State& s = *state_;
    if (s.keyModeHeld || !open() || !::GetConsoleMode(s.input, &s.userMode)) return;
    keyModeTerminal = this;
    ::SetConsoleCtrlHandler(State::putBackOnControl, TRUE);
    std::atexit(State::putBackAtExit);
    ::InterlockedExchange(&s.keyModeHeld, 1);
    ::SetConsoleMode(s.input, s.keyMode());
    // Wine's console puts a terminal into its raw mode only when it is
    // first asked for input; until then keys typed ahead are echoed and
    // edited by the terminal. A look at the input (which takes nothing)
    // asks at once.
    INPUT_RECORD record;
    DWORD count = 0;
    ::PeekConsoleInputW(s.input, &record, 1, &count);
}

// Standard input is this console: its lines are read in line mode.
bool Terminal::typesStandardInput() const { return state_->typesStandardInput(); }

// In line mode, so that a line the program reads is edited, echoed and
// ended by Enter.
void Terminal::lend() {
    State& s = *state_;
    if (s.lent || !open() || !::GetConsoleMode(s.input, &s.beforeLoan)) return;
    s.lent = true;
    ::SetConsoleMode(s.input, s.beforeLoan | lineBits | ENABLE_PROCESSED_INPUT);
}

void Terminal::endLoan() { state_->endLoan(); }

// Before the program ends by a control event of the console: as the user
// had it, over our key mode or a loan.
void Terminal::release() {
    State& s = *state_;
    if (s.keyModeHeld) s.putBack();
    else s.takeBack();
}

Terminal::Native Terminal::native() { return Native(*state_); }

// Key mode first, where it is not taken yet: keys are read only in it.
bool Terminal::Native::readKey(ConsoleKey& key) {
    State& s = state_;
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        s.owner->takeKeyMode();
        if (!::ReadConsoleInputA(s.input, &record, 1, &count)) return false;
        if (count == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        key = keyOf(record.Event.KeyEvent);
        return true;
    }
}

// Only while standard input is this console in key mode; not when Ctrl-C
// or the closing of the window gave the console back in the meantime: the
// program is ending.
void Terminal::Native::enterLineMode() {
    if (state_.typesStandardInput()) ::SetConsoleMode(state_.input, state_.lineMode());
}

void Terminal::Native::leaveLineMode() {
    if (state_.typesStandardInput()) ::SetConsoleMode(state_.input, state_.keyMode());
}

System& Terminal::Native::typedLines() { return state_.typedLines; }
