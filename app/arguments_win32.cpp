#include "app/arguments.h"

#include <cstdlib>

// The C runtime's arguments and environment are in the ANSI code page, as
// the file calls take their paths.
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

bool isPlatformHelpSwitch(const std::string& argument) { return argument == "/?"; }

const char* platformUsage() {
    return "\n"
           "The full manual: brannoway.html, in the folder of brannoway.exe\n";
}
