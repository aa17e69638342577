#pragma once
// Where the game's paths lie on this system: the one place a path the
// program builds (folders joined by backslashes, perhaps starting with a
// drive) becomes a SystemPath, one implementation per platform
// (path_map_posix.cpp, path_map_win32.cpp). On Linux that means Wine's
// mapping: every backslash becomes a slash, and a path starting with a
// drive ("C:\...") goes to that drive's link in the Wine prefix,
// $WINEPREFIX/dosdevices/c:/..., with WINEPREFIX by default ~/.wine, read
// once through the map's System when the map is made. Names are then matched ignoring ASCII case, as
// Wine matches them, against the names of their folder, read through the
// System the map is given. What a folder held is kept for the map's life
// (a run) but never trusted for a name it lacks, nor once the folder has
// changed: a name found in it costs a look at the folder's stamp, a name
// it does not hold, or a folder changed since, reads the folder again
// (below()).

#include <memory>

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

    ~PathMap();
    PathMap(const PathMap&) = delete;
    PathMap& operator=(const PathMap&) = delete;

private:
    // What the map keeps between lookups: on Linux where the drives' links
    // are and the folders read (path_map_posix.cpp); nothing on Windows.
    struct Kept;

    System& system_;
    std::unique_ptr<Kept> kept_;
};
