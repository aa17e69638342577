#pragma once
// Where the game's paths lie on this system: the one place a path the
// program builds (folders joined by backslashes, perhaps starting with a
// drive) becomes a SystemPath, one implementation per platform
// (path_map_posix.cpp, path_map_win32.cpp). On Linux that means Wine's
// mapping: every backslash becomes a slash, and a path starting with a
// drive ("C:\...") goes to that drive's link in the Wine prefix,
// $WINEPREFIX/dosdevices/c:/..., with WINEPREFIX by default ~/.wine, read
// once when the map is made. Names are then matched ignoring ASCII case, as
// Wine matches them, against the names of their folder, read through the
// System the map is given. What a folder held is kept for the map's life
// (a run) but never trusted for a name it lacks, nor once the folder has
// changed: a name found in it costs a look at the folder's stamp, a name
// it does not hold, or a folder changed since, reads the folder again
// (below()).

#include <map>
#include <string>
#include <unordered_map>

#include "text/apstring.h"
#include "system/files.h"
#include "system/system_path.h"

class System;

// A path as the system finds it, with why it may not be the file meant: a
// name with no match stays as written, and when that is because a folder
// on the way could not be read, unreadFolder is the system's error for the
// first such folder (0 when every folder could be read).
struct FoundPath {
    SystemPath path;
    int unreadFolder = 0;
};

class PathMap {
public:
    explicit PathMap(System& system);

    // The path in the system's form, looked up nowhere.
    SystemPath map(const apstring& path) const;
    // folder + below, each name as written: what below() gives when it all
    // exists. Costs no call to the system.
    SystemPath asWritten(const SystemPath& folder, const apstring& below) const;
    // The path of a file below folder. On Windows that is folder + below:
    // the system matches names ignoring case. On Linux a name that does not
    // exist as written is matched against its folder's entries ignoring
    // ASCII case: an exact match always wins, and of several names that
    // differ only in case the first in byte order is taken. A name with no
    // match at all stays as written; when that is because a folder on the
    // way cannot be read, the result's unreadFolder tells the system's error
    // for it.
    // A name is matched against what its folder held when last read while
    // the folder's stamp (files.h) is the same; a name it did not hold, or
    // a folder changed since, is matched against a fresh read of the folder
    // (one per lookup), so files and folders made during the run are found
    // and the first in byte order is the first of what is there now. A
    // folder read within the file system's clock step of its last change is
    // read again at its next use, as a later change could leave its stamp
    // as it was. A name it held may have been renamed or removed since:
    // afresh reads every folder on the way again, for a path found earlier
    // that is no longer there.
    enum class Reading { kept, afresh };
    FoundPath below(const SystemPath& folder, const apstring& below, Reading reading = Reading::kept);
    // A folder as the system finds it. On Windows the folder as given. On
    // Linux, for a path that starts with a drive every name after the drive
    // is matched as below() matches names, a folder that cannot be read
    // told the same way; a path without a drive is taken as written.
    FoundPath folderAsFound(const apstring& folder);
    // For a path that starts with a drive, on Linux: the Wine prefix it is
    // mapped through when that prefix is not there (no such folder, or one
    // without its dosdevices folder), as WINEPREFIX or ~/.wine named it.
    // Empty when it is there, for a path without a drive, and on Windows.
    SystemPath absentWinePrefix(const apstring& path);

private:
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
    // The folder as last read, or read now: when it never was, or when
    // afresh and it was read before this lookup.
    const Folder& folder(const std::string& path, bool afresh);
    // The folder as last read, if that still holds: read in this lookup,
    // or (but afresh) stamped as it is now. Null when it does not.
    const Folder* trusted(const std::string& path, Reading reading);
    std::string spelled(const std::string& path, const std::string& name, const Folder* known, int& unreadFolder);
    FoundPath matched(std::string path, const std::string& rest, Reading reading);

    System& system_;
    std::string drives_;  // where the drives' links are, ending in a slash (Linux)
    std::map<std::string, Folder> folders_;
    unsigned lookup_ = 0;  // counts the lookups, so that each reads a folder at most once
};
