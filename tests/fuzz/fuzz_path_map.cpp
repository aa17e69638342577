// The path map over a folder tree the target makes in a scratch folder
// (the Wine prefix's drive C: is a folder of that tree), against a plain
// model that reads every folder afresh and matches each name ignoring
// ASCII case. The map must give the model's path and, for the same
// lookups, the same unreadable folder; it keeps every dot step and only
// ever changes a name's case, so what it gives never leaves the tree
// unless the path's own ".." climbs out of it.
//
// The input: a byte counting the tree's first entries (0 to 6), two bytes
// for each (where, and which name, file or folder), then steps separated
// by 0xFF: each a byte for what it does (a lookup below the tree kept or
// afresh, a folder as found, a bare map, an entry added or removed) and
// bytes that spell its path from a small alphabet; the first dozen count.

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "system/path_map.h"
#include "system/system.h"

namespace {

const char* const names[] = {"a", "A", "b", "B", "ab", "AB", "aB", "x.ini", "X.INI", "x.INI", "..a", "a.", "C:", "ba", "d", "Ab"};
constexpr char alphabet[] = "aAbB\\/.:cCdDxXiInN \\/.a\\b/a.B/\\.";  // 32 characters
static_assert(sizeof alphabet == 33);

std::string scratch;  // the Wine prefix
std::string drives;   // scratch/dosdevices
std::string tree;     // drives/c:, the tree the target makes

struct Entry {
    std::string path;  // below tree, without a leading slash
    bool folder;
    bool present;
};

// ---- The model.

std::string folded(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// A path holding a NUL exists nowhere: the system would take the NUL for its end.
bool exists(const std::string& path) {
    if (path.find('\0') != std::string::npos) return false;
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Each name of rest below path (which ends in a slash): as written when
// that exists, else the first in byte order of the folder's names that
// match it ignoring case, else as written. The folder is read afresh.
std::string modelMatched(std::string path, const std::string& rest, int& unread) {
    if (rest.find('\0') != std::string::npos) return path + rest;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        const std::string name = rest.substr(start, end - start);
        std::string step = name;
        if (!name.empty() && name != "." && name != ".." && !exists(path + name)) {
            DIR* folder = ::opendir(path.empty() ? "." : path.c_str());
            if (folder == nullptr) {
                if (unread == 0) unread = errno;
            } else {
                bool found = false;
                while (const dirent* entry = ::readdir(folder)) {
                    const std::string candidate = entry->d_name;
                    if (candidate == "." || candidate == ".." || folded(candidate) != folded(name)) continue;
                    if (!found || candidate < step) step = candidate;
                    found = true;
                }
                ::closedir(folder);
            }
        }
        path += step;
        if (end == rest.size()) return path;
        path += '/';
        start = end + 1;
    }
}

std::string slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

bool isDrive(const std::string& path) {
    return path.size() >= 2 && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) && path[1] == ':';
}

// The drive's folder (ending in a slash) and the rest of a path with one.
void splitDrive(const std::string& path, std::string& drive, std::string& rest) {
    drive = drives + "/" + static_cast<char>(path[0] | 0x20) + ":/";
    rest = path.substr(path.size() > 2 && path[2] == '/' ? 3 : 2);
}

std::vector<std::string> stepsOf(const std::string& path) {
    std::vector<std::string> steps;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        steps.push_back(path.substr(start, end - start));
        if (end == path.size()) return steps;
        start = end + 1;
    }
}

// Whether the steps, from the given depth below a folder, climb out of it.
bool climbsOut(const std::vector<std::string>& steps, int depth) {
    for (const std::string& step : steps)
        if (step == "..") {
            if (--depth < 0) return true;
        } else if (!step.empty() && step != ".") {
            ++depth;
        }
    return false;
}

// The map gave base + steps of the same number, each dot step as it was
// and every other name the same but for its case.
void checkSteps(const std::string& given, const std::string& base, const std::string& rest, int depth) {
    FUZZ_CHECK(given.starts_with(base));
    if (rest.find('\0') != std::string::npos) {
        FUZZ_CHECK(given == base + rest);
        return;
    }
    const std::vector<std::string> wanted = stepsOf(rest);
    const std::vector<std::string> got = stepsOf(given.substr(base.size()));
    FUZZ_CHECK(got.size() == wanted.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (wanted[k] == "." || wanted[k] == ".." || wanted[k].empty()) FUZZ_CHECK(got[k] == wanted[k]);
        else FUZZ_CHECK(folded(got[k]) == folded(wanted[k]));
    }
    // Inside the tree unless the path's own dots climb out.
    if (!climbsOut(wanted, depth)) FUZZ_CHECK(!climbsOut(got, depth));
}

void makeEntry(std::vector<Entry>& entries, std::uint8_t where, std::uint8_t which) {
    std::string parent;
    if (const std::size_t pick = where % (entries.size() + 1); pick > 0) {
        const Entry& at = entries[pick - 1];
        if (at.folder && at.present) parent = at.path + "/";
    }
    const bool folder = (which & 0x80) != 0;
    const std::string path = parent + names[which % 16];
    const std::string full = tree + "/" + path;
    if (exists(full)) return;
    if (folder) {
        if (::mkdir(full.c_str(), 0700) != 0) return;
    } else {
        std::FILE* file = std::fopen(full.c_str(), "w");
        if (file == nullptr) return;
        std::fclose(file);
    }
    entries.push_back({path, folder, true});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Its entries are made and removed for every input.
    scratch = scratchPath("prefix");
    drives = scratch + "/dosdevices";
    tree = drives + "/c:";
    ::setenv("WINEPREFIX", scratch.c_str(), 1);
    std::filesystem::create_directories(tree);
    std::atexit([] { std::filesystem::remove_all(scratch); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    System system;
    if (size == 0) return 0;
    const std::size_t count = data[0] % 7;
    if (size < 1 + 2 * count) return 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(tree)) std::filesystem::remove_all(entry.path(), error);
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < count; ++k) makeEntry(entries, data[1 + 2 * k], data[2 + 2 * k]);

    PathMap paths(system);
    bool changed = false;  // since the map read the folders it keeps
    // A dozen steps at most: longer inputs add nothing the fuzzer cannot
    // reach with short ones, and would slow every run.
    for (std::size_t at = 1 + 2 * count, step = 0; at < size && step < 12; ++step) {
        const std::uint8_t what = data[at++];
        std::string path;
        std::string raw;  // the bytes that spelled it
        for (; at < size && data[at] != 0xFF; ++at) {
            path += data[at] == 0xFE ? '\0' : alphabet[data[at] % 32];
            raw += static_cast<char>(data[at]);
        }
        ++at;
        apstring gamePath;
        gamePath.appendChars(path);
        const std::string rest = slashed(path);
        switch (what % 8) {
        case 0:
        case 1:
        case 2: {  // below the tree, the folders kept or read afresh
            const bool afresh = what % 8 == 1;
            const auto [found, unread] =
                paths.below(SystemPath(tree), gamePath, afresh ? PathMap::Reading::afresh : PathMap::Reading::kept);
            checkSteps(found.bytes(), tree + "/", rest, 0);
            if (afresh || !changed) {
                int modelUnread = 0;
                FUZZ_CHECK(found.bytes() == modelMatched(tree + "/", rest, modelUnread));
                FUZZ_CHECK(unread == modelUnread);
            }
            break;
        }
        case 3: {  // a folder as found: a drive's is matched, any other as written
            const auto [found, unread] = paths.folderAsFound(gamePath);
            if (!isDrive(rest)) {
                FUZZ_CHECK(found.bytes() == rest && unread == 0);
                break;
            }
            std::string drive;
            std::string below;
            splitDrive(rest, drive, below);
            checkSteps(found.bytes(), drive, below, 1);
            if (!changed) {
                int modelUnread = 0;
                const std::string expected = exists(drive + below) ? drive + below : modelMatched(drive, below, modelUnread);
                FUZZ_CHECK(found.bytes() == expected);
                FUZZ_CHECK(unread == modelUnread);
            }
            break;
        }
        case 4: {  // mapped, looked up nowhere
            std::string expected = rest;
            if (isDrive(rest)) {
                std::string drive;
                std::string below;
                splitDrive(rest, drive, below);
                expected = drive + below;
            }
            FUZZ_CHECK(paths.map(gamePath).bytes() == expected);
            break;
        }
        case 5:
        case 6:
            if (raw.size() >= 2) makeEntry(entries, static_cast<std::uint8_t>(raw[0]), static_cast<std::uint8_t>(raw[1]));
            changed = true;
            break;
        default:
            if (!entries.empty() && !raw.empty()) {
                Entry& gone = entries[static_cast<unsigned char>(raw[0]) % entries.size()];
                std::filesystem::remove_all(tree + "/" + gone.path, error);
                gone.present = false;
                changed = true;
            }
            break;
        }
    }
    return 0;
}
