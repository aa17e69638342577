#pragma once
// The game's DATA folder, ending in a backslash. Every input path starts
// with it. It is fixed when the program is built; the program's own
// definition comes from the BRANNOWAY_DATA_ROOT build setting, and tests
// link their own.

extern const char dataRoot[];
