#pragma once
// A seam for the end-to-end tests of a race: in a build made for testing
// (BRANNOWAY_TEST_HOLDS), the program holds at a named point when the
// environment names it, so that a test can act at exactly that moment.
// Other builds have no such point: the call is nothing.
//
// BRANNOWAY_TEST_HOLD=point holds there: the file held-<point> is made in
// the current folder, and the program waits until go-<point> appears
// there, a signal or a control event of the console comes, or
// BRANNOWAY_TEST_HOLD_MS milliseconds have passed (20 s by default).

#ifdef BRANNOWAY_TEST_HOLDS
void holdForTest(const char* point);
// Whether a signal (Linux) or a control event of the console (Windows)
// came that the program has not acted on yet, which ends a hold: each
// platform's signal code answers (caught_signals_posix.cpp,
// process_win32.cpp).
bool signalOrControlEventCame();
#else
inline void holdForTest(const char*) {}
#endif
