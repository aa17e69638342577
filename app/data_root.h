#pragma once
// The game's DATA folder of a run: the folder the settings name, looked up
// as the system finds it, or why it is none.

#include "text/apstring.h"
#include "system/system_path.h"

class PathMap;
class System;
struct Options;

struct DataRoot {
    apstring shown;  // as the banner shows it
    SystemPath found;  // as the system finds it (PathMap::folderAsFound): where the exports' paths start
    int error = 0;   // 0 for a folder; otherwise why found is none
    // When found is none because the Wine prefix it is mapped through is not
    // there (Linux): that prefix. Nothing else is looked for then.
    SystemPath absentWinePrefix;
    // Whether that prefix is a folder, only without its dosdevices folder
    // (a prefix half made, or a folder that is no prefix).
    bool winePrefixWithoutDrives = false;
    // When the built-in folder is none: the same below Program Files (x86),
    // which was looked for too, as found, and why it is none (or empty).
    SystemPath alsoTried;
    int alsoTriedError = 0;
};

// The folder of --data-root or BRANNOWAY_DATA_ROOT, used as given. The
// built-in folder, when it is none and lies below C:\Program Files\, gives
// way to the same below Program Files (x86), where 32-bit installers put
// the game on 64-bit systems.
// Looked up through paths, and checked through system.
DataRoot findDataRoot(const Options& options, PathMap& paths, System& system);
