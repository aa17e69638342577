/*
 * Answers the calls of arguments.h from argv, getenv and the home folder. Nothing is kept between
 * calls, and folders from options and from the environment share one tilde rule, withHome.
 */
#include "app/arguments.h"

#include <cstdlib>

#include "system/home_folder_posix.h"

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

namespace {

std::string withHome(const std::string& value) {
    // Only a "~" that stands alone or before a slash is expanded: "~name" comes back unchanged.
    if (value.empty() || value[0] != '~' || (value.size() > 1 && value[1] != '/')) return value;
    const std::string home = homeFolder();
    // substr(1) keeps the slash: with home "/home/u", "~/data" gives "/home/u/data". With no home
    // known the "~" stays.
    return home.empty() ? value : home + value.substr(1);
}

}  // namespace

std::string folderOfOption(const std::string& value) { return withHome(value); }
std::string folderOfEnvironment(const std::string& value) { return withHome(value); }

std::string programFilesX86() { return "C:\\Program Files (x86)"; }

bool isPlatformHelpSwitch(const std::string&) { return false; }

const char* platformUsage() {
    return "  WINEPREFIX           the Wine prefix whose drives a path such as C:\\...\n"
           "                       names (by default ~/.wine)\n"
           "\n"
           "The full manual: man brannoway\n";
}
