// The console. From takeKeyMode on, it stays in key mode (no line editing,
// no echo) for the whole run, so that keys typed ahead wait for the read
// that takes them; a line typed at it is read (by the keyboard) in line
// mode, the console editing and echoing it. The console's mode is put back at exit,
// and when Ctrl-C or the closing of the window ends the program. A program
// run on the console borrows it in line mode.

#include "system/terminal.h"

#include <cstdlib>
#include <windows.h>

#include "system/signal_targets.h"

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

}  // namespace

struct Terminal::State {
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

    static void putBackAtExit() {
        if (Terminal* const terminal = SignalTargets::keyModeTerminal) terminal->state_->putBack();
    }

    static BOOL WINAPI putBackOnControl(DWORD) {
        putBackAtExit();
        return FALSE;  // the usual handling follows: the program ends
    }
};

Terminal::Terminal() : state_(std::make_unique<State>()) {}

Terminal::~Terminal() {
    endLoan();
    if (SignalTargets::keyModeTerminal == this) {
        state_->putBack();
        SignalTargets::keyModeTerminal = nullptr;
    }
    if (state_->input != INVALID_HANDLE_VALUE) ::CloseHandle(state_->input);
}

bool Terminal::open() { return state_->console() != INVALID_HANDLE_VALUE; }

FileHandle Terminal::device() {
    return open() ? reinterpret_cast<FileHandle>(state_->input) : noFile;
}

void Terminal::takeKeyMode() {
    State& s = *state_;
    if (s.keyModeHeld || !open() || !::GetConsoleMode(s.input, &s.userMode)) return;
    SignalTargets::keyModeTerminal = this;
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

// The console keeps its mode in the background too.
void Terminal::keepKeyMode() {}

// Standard input is this console: its lines are read in line mode.
bool Terminal::typesStandardInput() const {
    DWORD mode;
    return state_->keyModeHeld && ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode);
}

// The console edits lines itself: the program needs neither.
Terminal::Editing Terminal::editing() const { return {}; }
int Terminal::columns() const { return 0; }

// Only while standard input is this console in key mode; not when Ctrl-C
// or the closing of the window gave the console back in the meantime: the
// program is ending.
void Terminal::enterLineMode() {
    if (typesStandardInput()) ::SetConsoleMode(state_->input, state_->lineMode());
}

void Terminal::leaveLineMode() {
    if (typesStandardInput()) ::SetConsoleMode(state_->input, state_->keyMode());
}

// In line mode, so that a line the program reads is edited, echoed and
// ended by Enter.
void Terminal::lend() {
    State& s = *state_;
    if (s.lent || !open() || !::GetConsoleMode(s.input, &s.beforeLoan)) return;
    s.lent = true;
    ::SetConsoleMode(s.input, s.beforeLoan | lineBits | ENABLE_PROCESSED_INPUT);
}

void Terminal::takeBack() {
    if (state_->lent) ::SetConsoleMode(state_->input, state_->beforeLoan);
}

// Before the program ends by a control event of the console: as the user
// had it, over our key mode or a loan.
void Terminal::release() {
    State& s = *state_;
    if (s.keyModeHeld) s.putBack();
    else takeBack();
}

// The program is never stopped and continued on Windows.
void Terminal::resume() {}

void Terminal::endLoan() {
    takeBack();
    state_->lent = false;
}
