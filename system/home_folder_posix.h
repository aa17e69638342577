#pragma once
// The user's home folder: HOME, or the password file's entry when HOME is
// unset or empty; empty when neither names one. POSIX only
// (environment_posix.cpp).

#include <string>

std::string homeFolder();
