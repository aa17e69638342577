// Without a terminal the keyboard reads standard input, through the System
// the run hands it: a double in its place sees, and fails, those reads.

#include <gtest/gtest.h>

#include "failing_system.h"
#include "app/console/keyboard.h"
#include "system/terminal.h"

namespace {

TEST(Keyboard, ReadsStandardInputThroughTheSystemItIsGiven) {
    Terminal terminal;
    if (terminal.open()) GTEST_SKIP() << "keys come from the terminal here, not from standard input";
    constexpr int error = 5;
    FailingSystem system(FailingSystem::Call::readFile, 1, error);
    Keyboard keyboard(terminal, system);
    EXPECT_EQ(keyboard.readKey(), Key::noMoreKeys);
    EXPECT_EQ(keyboard.readError(), error);
    EXPECT_EQ(system.calls(FailingSystem::Call::readFile), 1);
}

}  // namespace
