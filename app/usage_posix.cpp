/*
 * Gives POSIX builds no extra help switch, and ends their usage text with WINEPREFIX and the
 * manual.
 */
#include "app/usage.h"

bool isPlatformHelpSwitch(const std::string&) { return false; }

const char* platformUsage() {
    return "  WINEPREFIX           the Wine prefix whose drives a path such as C:\\...\n"
           "                       names (by default ~/.wine)\n"
           "\n"
           "The full manual: man brannoway\n";
}
