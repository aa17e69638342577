#pragma once
// The game's DATA folder the program uses when neither --data-root nor
// BRANNOWAY_DATA_ROOT names one, ending in a separator. It comes from the
// BRANNOWAY_DATA_ROOT build setting.

extern const char builtInDataRoot[];
