#pragma once
// The case fold of names on a system that keeps case: ASCII letters A to Z
// made lower case, and nothing else, as the game's own system folds them.

#include <string>

inline std::string foldedCase(const std::string& name) {
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    return folded;
}
