#include "text/path_map.h"

#include "text/system.h"

// Paths stay UTF-8 as the program built them; they reach the system
// through the wide calls, and Windows reads the backslashes and matches
// names ignoring case itself: no folder is ever read here.

std::string foldedCase(const std::string& name) {
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    return folded;
}

PathMap::PathMap(System& system) : system_(system) {}

SystemPath PathMap::map(const apstring& path) const { return SystemPath(std::string(path.text(), static_cast<std::size_t>(path.length()))); }

SystemPath PathMap::asWritten(const SystemPath& folder, const apstring& below) const {
    return folder + std::string_view(below.text(), static_cast<std::size_t>(below.length()));
}

SystemPath PathMap::below(const SystemPath& folder, const apstring& below, int*) { return asWritten(folder, below); }

SystemPath PathMap::folderAsFound(const apstring& folder, int*) { return map(folder); }
