#pragma once
// The game's DATA folder of a run: the folder the settings name, looked up
// as the system finds it, or why it is none.

#include "text/apstring.h"

struct Options;

struct DataRoot {
    apstring shown;  // as the banner shows it
    apstring found;  // as the system finds it (folderAsFound): where the exports' paths start
    int error = 0;   // 0 for a folder; otherwise why found is none
};

DataRoot findDataRoot(const Options& options);
