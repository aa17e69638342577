// The console's modes as the terminal sets them and puts them back. An
// end-to-end test sees only what Wine's pseudo-terminal shows of them, which
// is neither; the console the test runs at tells them exactly.

#include <cstdlib>
#include <ios>
#include <windows.h>

#include <gtest/gtest.h>

#include "system/terminal_win32.h"

namespace {

constexpr DWORD lineBits = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

DWORD modeOf(HANDLE console) {
    DWORD mode = 0;
    EXPECT_TRUE(::GetConsoleMode(console, &mode));
    return mode;
}

// A console of the test's own, its input in the user's line mode.
class ConsoleModes : public ::testing::Test {
protected:
    void SetUp() override {
        input_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (input_ == INVALID_HANDLE_VALUE) {
            // Under Wine a program has a console only at a terminal: ctest
            // runs these once more under script(1), where they must run.
            const char* required = std::getenv("BRANNOWAY_CONSOLE_REQUIRED");
            ASSERT_TRUE(required == nullptr) << "no console: error " << ::GetLastError();
            GTEST_SKIP() << "no console here";
        }
        ASSERT_TRUE(::SetConsoleMode(input_, userMode));
        ASSERT_EQ(modeOf(input_), userMode);
    }
    void TearDown() override {
        if (input_ != INVALID_HANDLE_VALUE) ::CloseHandle(input_);
    }

    static constexpr DWORD userMode = lineBits | ENABLE_PROCESSED_INPUT | ENABLE_INSERT_MODE;
    HANDLE input_ = INVALID_HANDLE_VALUE;
};

// Key mode: no line editing, no echo, and Ctrl-C still ends the run, also
// from a console whose mode did not process it (Ctrl-C would be a key); the
// user's mode is back once the terminal is gone.
TEST_F(ConsoleModes, KeyModeKeepsCtrlCAndIsPutBack) {
    for (const DWORD user : {userMode, userMode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT)}) {
        ASSERT_TRUE(::SetConsoleMode(input_, user));
        ASSERT_EQ(modeOf(input_), user);
        {
            Terminal terminal;
            ASSERT_TRUE(terminal.open());
            terminal.takeKeyMode();
            const DWORD keyMode = modeOf(input_);
            EXPECT_EQ(keyMode & lineBits, 0u) << std::hex << user;
            EXPECT_NE(keyMode & ENABLE_PROCESSED_INPUT, 0u) << std::hex << user;
            EXPECT_NE(keyMode & ENABLE_INSERT_MODE, 0u) << std::hex << user;  // the user's other settings stay
        }
        EXPECT_EQ(modeOf(input_), user);
    }
}

// A program that ends by exit (a fatal list line) rather than by its
// return leaves the console in the user's mode.
TEST_F(ConsoleModes, ExitPutsTheUsersModeBack) {
    EXPECT_EXIT(
        {
            // Never destroyed, so that only what the exit does can put the mode back.
            Terminal* const terminal = new Terminal;  // NOLINT(cppcoreguidelines-owning-memory)
            terminal->takeKeyMode();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(modeOf(input_), userMode);
}

// Ctrl-C at a key read puts the user's mode back before the console's
// usual handling ends the program: here a handler of the test's own,
// called after the terminal's, keeps the test running.
TEST_F(ConsoleModes, CtrlCPutsTheUsersModeBack) {
    static HANDLE handled = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::ResetEvent(handled);
    const PHANDLER_ROUTINE swallow = [](DWORD event) -> BOOL {
        if (event != CTRL_C_EVENT) return FALSE;
        ::SetEvent(handled);
        return TRUE;
    };
    ASSERT_TRUE(::SetConsoleCtrlHandler(nullptr, FALSE));  // Ctrl-C not ignored by this process
    ASSERT_TRUE(::SetConsoleCtrlHandler(swallow, TRUE));
    Terminal terminal;
    ASSERT_TRUE(terminal.open());
    terminal.takeKeyMode();
    ASSERT_NE(modeOf(input_), userMode);
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(::WaitForSingleObject(handled, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(modeOf(input_), userMode);
    ::SetConsoleCtrlHandler(swallow, FALSE);
}

// Lent to a program, the console edits lines and passes Ctrl-C; taken
// back, it is in key mode again.
TEST_F(ConsoleModes, LoanIsInLineModeAndEndsInKeyMode) {
    Terminal terminal;
    ASSERT_TRUE(terminal.open());
    terminal.takeKeyMode();
    const DWORD keyMode = modeOf(input_);
    {
        const TerminalLoan loan(&terminal);
        EXPECT_EQ(modeOf(input_), keyMode | lineBits | ENABLE_PROCESSED_INPUT);
    }
    EXPECT_EQ(modeOf(input_), keyMode);
}

// A line typed at the console is read in its line mode, where the console
// edits and echoes it, and key mode comes back after the read.
TEST_F(ConsoleModes, TypedLineIsReadInLineModeBetweenKeys) {
    Terminal terminal;
    ASSERT_TRUE(terminal.open());
    terminal.takeKeyMode();
    if (!terminal.typesStandardInput()) GTEST_SKIP() << "standard input is not this console";
    const DWORD keyMode = modeOf(input_);
    terminal.native().enterLineMode();
    EXPECT_EQ(modeOf(input_), keyMode | lineBits);
    terminal.native().leaveLineMode();
    EXPECT_EQ(modeOf(input_), keyMode);
}

}  // namespace
