/*
 * Accepts "/?" as help on Windows, and points to the HTML manual.
 */
#include "app/usage.h"

bool isPlatformHelpSwitch(const std::string& argument) { return argument == "/?"; }

const char* platformUsage() {
    return "\n"
           "The full manual: brannoway.html, in the folder of brannoway.exe\n";
}
