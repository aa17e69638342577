#include "system/path_map.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "text/case_fold.h"
#include "system/files.h"
#include "system/system.h"

namespace {

// Within this long of a folder's last change, a file system's clock (a
// kernel tick on Linux, up to 10 ms) may stamp a later change the same:
// what a folder so read held is not trusted past the lookup that read it.
constexpr std::int64_t clockStep = 50'000'000;  // 50 ms

std::int64_t nanosecondsNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where Wine keeps its drives: WINEPREFIX, by default ~/.wine. Every
// prefix keeps a link named after each drive, in lower case, in its
// dosdevices folder.
constexpr char drivesBelowPrefix[] = "/dosdevices/";

std::string drivesFolder(System& system) {
    std::string prefix;
    if (!system.environmentValue("WINEPREFIX", prefix) || prefix.empty()) prefix = system.homeFolder() + "/.wine";
    return prefix + drivesBelowPrefix;
}

std::string withSlashes(const apstring& path) {
    std::string mapped(path.view());
    std::replace(mapped.begin(), mapped.end(), '\\', '/');
    return mapped;
}

// A path with slashes that starts with a drive, split into the drive's
// folder (ending in a slash) and the rest; false for a path without one.
bool splitAtDrive(const std::string& drives, const std::string& path, std::string& drive, std::string& rest) {
    if (path.size() < 2 || !isDriveLetter(path[0]) || path[1] != ':') return false;
    const char letter = static_cast<char>(path[0] | 0x20);
    drive = drives + letter + ":/";
    rest = path.substr(path.size() > 2 && path[2] == '/' ? 3 : 2);
    return true;
}

// A folder's names by their folded spelling, each the first in byte
// order of the names that fold alike, and whether there are others; or
// why it could not be read; the lookup that read it, and its stamp.
struct Folder {
    int error = 0;
    struct Spellings {
        std::string first;     // in byte order
        bool several = false;  // more than one name folds alike
    };
    std::unordered_map<std::string, Spellings> byFolded;
    unsigned readInLookup = 0;
    FolderStamp stamp;
    bool stamped = false;  // the stamp was taken, and far enough from the folder's last change
};

}  // namespace

struct PathMap::Kept {
    explicit Kept(System& reader) : system(reader), drives(drivesFolder(reader)) {}

    // The folder as last read, or read now: when it never was, or when
    // afresh and it was read before this lookup.
    const Folder& folder(const std::string& path, bool afresh);
    // The folder as last read, if that still holds: read in this lookup,
    // or (but afresh) stamped as it is now. Null when it does not.
    const Folder* trusted(const std::string& path, Reading reading);
    std::string spelled(const std::string& path, const std::string& name, const Folder* known, int& unreadFolder);
    FoundPath matched(std::string path, const std::string& rest, Reading reading);

    System& system;
    std::string drives;  // where the drives' links are, ending in a slash
    std::map<std::string, Folder> folders;
    unsigned lookup = 0;  // counts the lookups, so that each reads a folder at most once
};

PathMap::PathMap(System& system) : system_(system), kept_(std::make_unique<Kept>(system)) {}

PathMap::~PathMap() = default;

SystemPath PathMap::map(const apstring& path) const {
    std::string mapped = withSlashes(path);
    std::string drive;
    std::string rest;
    if (splitAtDrive(kept_->drives, mapped, drive, rest)) mapped = drive + rest;
    return SystemPath(std::move(mapped));
}

SystemPath PathMap::asWritten(const SystemPath& folder, const apstring& below) const {
    std::string path = folder.bytes();
    if (!path.empty() && path.back() != '/') path += '/';
    return SystemPath(path + withSlashes(below));
}

const Folder& PathMap::Kept::folder(const std::string& path, bool afresh) {
    const auto known = folders.find(path);
    if (known != folders.end() && (!afresh || known->second.readInLookup == lookup)) return known->second;
    Folder& folder = folders[path];
    folder = Folder{};
    folder.readInLookup = lookup;
    // The stamp before the names: a change between the two makes the
    // stamp old, and the next use reads the folder again.
    const SystemPath systemPath(path.empty() ? "." : path);
    if (system.folderStampOf(systemPath, folder.stamp) == 0)
        folder.stamped = nanosecondsNow() - folder.stamp.modified >= clockStep;
    std::vector<std::string> names;
    folder.error = system.readFolder(systemPath, names);
    for (std::string& name : names) {
        auto [place, added] = folder.byFolded.try_emplace(foldedCase(name));
        Folder::Spellings& spellings = place->second;
        if (added) {
            spellings.first = std::move(name);
            continue;
        }
        spellings.several = true;
        if (spellings.first.compare(name) > 0) spellings.first = std::move(name);
    }
    return folder;
}

const Folder* PathMap::Kept::trusted(const std::string& path, Reading reading) {
    const auto known = folders.find(path);
    if (known == folders.end()) return nullptr;
    const Folder& folder = known->second;
    if (folder.readInLookup == lookup) return &folder;
    if (reading == Reading::afresh || !folder.stamped) return nullptr;
    FolderStamp now;
    if (system.folderStampOf(SystemPath(path.empty() ? "." : path), now) != 0 || now != folder.stamp) return nullptr;
    return &folder;
}

// The name as its folder spells it, from what the folder held if given,
// or from a fresh read (one per lookup); the first in byte order of the
// names that fold alike, or the name as written when none does.
std::string PathMap::Kept::spelled(const std::string& path, const std::string& name, const Folder* known,
                                   int& unreadFolder) {
    const std::string folded = foldedCase(name);
    const Folder* entries = known != nullptr ? known : &folder(path, true);
    auto match = entries->byFolded.find(folded);
    if (match == entries->byFolded.end() && entries->readInLookup != lookup) {  // read again, unless just read
        entries = &folder(path, true);
        match = entries->byFolded.find(folded);
    }
    if (entries->error != 0 && unreadFolder == 0) unreadFolder = entries->error;
    if (match == entries->byFolded.end()) return path + name;
    const Folder::Spellings& spellings = match->second;
    // Among several, the name as written wins when it is one of them; with
    // one, it is that one.
    if (known != nullptr && spellings.several && spellings.first != name && system.pathExists(SystemPath(path + name)))
        return path + name;
    return path + spellings.first;
}

// path + rest, where path is a folder ending in a slash and rest the names
// below it, name by name: each as written when that exists, else as its
// folder spells it. A folder known and unchanged answers both from what it
// held, at the cost of the look at its stamp, which takes the place of a
// look at the name; any other folder is asked whether the name exists as
// written, and if not, read again (once per lookup). A name a known
// folder lacks reads it again too. A folder on the way that cannot be read
// leaves its names as written, and the first such folder's error is told.
FoundPath PathMap::Kept::matched(std::string path, const std::string& rest, Reading reading) {
    ++lookup;
    if (rest.find('\0') != std::string::npos) return {SystemPath(path + rest)};
    int unreadFolder = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        const std::string name = rest.substr(start, end - start);
        std::string candidate = path + name;
        if (!name.empty() && name != "." && name != "..") {
            if (const Folder* known = trusted(path, reading)) candidate = spelled(path, name, known, unreadFolder);
            else if (!system.pathExists(SystemPath(candidate))) candidate = spelled(path, name, nullptr, unreadFolder);
        }
        path = std::move(candidate);
        if (end == rest.size()) break;
        path += '/';
        start = end + 1;
    }
    return {SystemPath(std::move(path)), unreadFolder};
}

// No look at the whole path first: it is asked for a path that the open
// has just found missing, and a name found as written is kept anyway.
FoundPath PathMap::below(const SystemPath& folder, const apstring& below, Reading reading) {
    std::string path = folder.bytes();
    if (!path.empty() && path.back() != '/') path += '/';
    return kept_->matched(std::move(path), withSlashes(below), reading);
}

FoundPath PathMap::folderAsFound(const apstring& folder) {
    const std::string path = withSlashes(folder);
    std::string drive;
    std::string rest;
    if (!splitAtDrive(kept_->drives, path, drive, rest)) return {SystemPath(path)};
    if (SystemPath asWritten(drive + rest); system_.pathExists(asWritten)) return {std::move(asWritten)};
    return kept_->matched(std::move(drive), rest, Reading::kept);
}

SystemPath PathMap::absentWinePrefix(const apstring& path) {
    std::string drive;
    std::string rest;
    if (!splitAtDrive(kept_->drives, withSlashes(path), drive, rest)) return {};
    if (!isMissingFile(system_.checkFolder(SystemPath(kept_->drives)))) return {};
    return SystemPath(kept_->drives.substr(0, kept_->drives.size() - std::strlen(drivesBelowPrefix)));
}
