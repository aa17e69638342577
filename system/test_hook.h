#pragma once
// Points where a test build lets an end-to-end test act at an exact moment,
// such as a signal that comes between the look for recorded signals and the
// wait after it, which no test could time from outside. With
// BRANNOWAY_TEST_RAISE=point:signal in the environment, the test build
// raises the signal each time the program passes point; other builds do
// nothing (test_hook.cpp or test_hook_none.cpp, chosen by CMake).
void atTestHook(const char* point);
