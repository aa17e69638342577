#pragma once
// Where an export may write: the policy that keeps outputs in the current
// folder and off devices, and the names told apart without looking, one
// implementation per platform (output_place_posix.cpp,
// output_place_win32.cpp). The looks at the file system are System's
// (System::placeOfOutput, System::isLinkToNothing); the rules of names
// alone are plain functions. The platform part of the output's guard
// (export/output_guard.h).

#include "system/system_path.h"

// Where an output path, taken from the current folder, would write. Where
// the system has symbolic links, they are followed: an output that is a
// link, or lies in a folder reached through one, is placed by where the
// link leads, compared as a real path with the current folder's.
enum class OutputPlace {
    inside,   // the current folder or a folder below it
    outside,  // an absolute path, a drive or share, or a ".." step
    device,   // a name the system takes for a device (CON, NUL, ... on Windows)
    notRegular,  // an existing file that is no regular file: a FIFO, a device, a socket
};

// True when the output needs no placing before it is opened, because the
// open itself tells what System::placeOfOutput would: on POSIX, a name in the
// current folder, which is opened without following a link and looked at
// once open. Never on Windows, where names of devices must not be opened.
bool openTellsPlace(const SystemPath& path);

// True when the last part of path is a name the system takes for a device,
// by the same rule as for outputs; never on POSIX.
bool namesDevice(const SystemPath& path);

// True when a and b, two names in the current folder, are told apart by
// name alone: then a file with one name (one hard link) that one of them
// opens without following a link is not the file the other names, unless
// the other is a symbolic link. Names that a folder ignoring case could
// take for one are never told apart, nor, on Windows, are any two (short
// names, trailing dots).
bool namesToldApartByName(const SystemPath& a, const SystemPath& b);
