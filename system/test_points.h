#pragma once
// Named points where a build made for testing (BRANNOWAY_TEST_POINTS) lets
// an end-to-end test act at an exact moment of a race, which no test could
// time from outside. Other builds have no such point: the call is nothing.
//
// What the environment asks for at a point:
// - BRANNOWAY_TEST_RAISE=point:signal raises that signal (a number) each
//   time the program passes point;
// - BRANNOWAY_TEST_HOLD=point holds there: the file held-<point> is made in
//   the current folder, and the program waits until go-<point> appears
//   there, a signal or a control event of the console comes, or
//   BRANNOWAY_TEST_HOLD_MS milliseconds have passed (20 s by default).

#ifdef BRANNOWAY_TEST_POINTS
void atTestPoint(const char* point);
// Whether a signal (Linux) or a control event of the console (Windows)
// came that the program has not acted on yet, which ends a hold: each
// platform's signal code answers (caught_signals_posix.cpp,
// process_win32.cpp).
bool signalOrControlEventCame();
#else
inline void atTestPoint(const char*) {}
#endif
