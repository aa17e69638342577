#pragma once
// What the file calls of System (system.h) take and give: the handle of an
// open file, what tells files apart, and the system's error codes and
// their words, one implementation per platform (files_posix.cpp,
// files_win32.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/system_path.h"

// An open file as the system names it (a descriptor, a HANDLE), lent:
// whoever holds one reads or writes through it but never closes it. A file
// the program opens through a System has one owner that closes it,
// OwnedFile (system.h); standard input and the terminal are only lent
// (LentFile, below, where one is handed to a stream).
using FileHandle = std::intptr_t;
constexpr FileHandle noFile = -1;

// A file handed to whoever takes it as lent, said so where it is handed
// over: the taker reads it and leaves it open to its owner (standard
// input, the Windows console).
struct LentFile {
    FileHandle handle = noFile;
};

// What a folder is and when its names last changed (times in nanoseconds
// since 1970): a name made, removed or renamed in it changes the stamp,
// unless the change comes within the file system's clock step of the last
// one (see PathMap).
struct FolderStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FolderStamp&) const = default;
};

// What tells one file from another whatever path leads to it: device and
// inode on POSIX, volume serial number and file index on Windows.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// What an open file is: its identity, how many names (hard links) lead
// to it, whether it is a regular file rather than a folder, a FIFO, a
// device or a socket, and its size in bytes.
struct FileStatus {
    FileId id;
    std::uint64_t links = 0;
    bool regular = false;
    std::uint64_t size = 0;
};

// True when the error says the file does not exist / already exists.
bool isMissingFile(int error);
bool isExistingFile(int error);

// The system's own words for an error code.
std::string errorText(int error);
// The same words for a message in which more text follows them: without
// the full stop that ends the system's sentence on Windows.
std::string errorClause(int error);
