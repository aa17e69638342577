/*
 * Takes the home folder, arguments and variables from the process, and expands a leading ~ the
 * same way in folders from options and from the environment.
 */
#include "system/system.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::string System::homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    // An unset or empty HOME falls back to the real user's account entry.
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::vector<std::string> System::programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

bool System::environmentValue(const char* name, std::string& value) {
    const char* text = std::getenv(name);
    // An unset variable leaves value untouched; one set but empty returns true.
    if (text == nullptr) return false;
    value = text;
    return true;
}

namespace {

std::string withHome(const std::string& value, System& system) {
    // With home /home/u, ~/x becomes /home/u/x, but ~u/x stays as written.
    if (value.empty() || value[0] != '~' || (value.size() > 1 && value[1] != '/')) return value;
    const std::string home = system.homeFolder();
    return home.empty() ? value : home + value.substr(1);
}

}  // namespace

std::string System::folderOfOption(const std::string& value) { return withHome(value, *this); }
std::string System::folderOfEnvironment(const std::string& value) { return withHome(value, *this); }

std::string System::programFilesX86() { return "C:\\Program Files (x86)"; }
