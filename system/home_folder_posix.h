#pragma once
// The user's home folder: HOME, or the password file's entry when HOME is
// unset or empty; empty when neither names one. POSIX only.

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

inline std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}
