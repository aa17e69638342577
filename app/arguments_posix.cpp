#include "app/arguments.h"

#include <cstdlib>

std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

bool environmentValue(const char* name, std::string& value) {
    const char* text = std::getenv(name);
    if (text == nullptr) return false;
    value = text;
    return true;
}

bool isPlatformHelpSwitch(const std::string&) { return false; }

const char* platformUsage() {
    return "  WINEPREFIX           the Wine prefix whose drives a path such as C:\\...\n"
           "                       names (by default ~/.wine)\n"
           "\n"
           "The full manual: man brannoway\n";
}
