#include "system/path_map.h"

#include "system/system.h"

// Paths stay UTF-8 as the program built them; they reach the system
// through the wide calls, and Windows reads the backslashes and matches
// names ignoring case itself: no folder is ever read here.

struct PathMap::Kept {};

PathMap::PathMap(System& system) : system_(system) {}

PathMap::~PathMap() = default;

SystemPath PathMap::map(const apstring& path) const { return SystemPath(std::string(path.view())); }

SystemPath PathMap::asWritten(const SystemPath& folder, const apstring& below) const {
    return folder + below.view();
}

FoundPath PathMap::below(const SystemPath& folder, const apstring& below, Reading) {
    return {asWritten(folder, below)};
}

FoundPath PathMap::folderAsFound(const apstring& folder) { return {map(folder)}; }

SystemPath PathMap::absentWinePrefix(const apstring&) { return {}; }
