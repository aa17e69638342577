#pragma once
// The few file-system operations the program uses, with one implementation
// per platform (files_posix.cpp, files_win32.cpp). Paths come in the
// system's form (SystemPath, made by PathMap) and are handed on as they
// are; a path holding a NUL byte, which the system would cut short and so
// take for another path, is refused with an EINVAL-like error.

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

// 0 when path names a folder that this user may enter and list, otherwise
// the system's error code.
int checkFolder(const SystemPath& path);

// Each returns 0 on success, otherwise the system's error code.
int openForReading(const SystemPath& path, FileHandle& file);  // never creates
int createForWriting(const SystemPath& path, FileHandle& file);  // empties an existing file
int createNewFile(const SystemPath& path, FileHandle& file);  // fails when the file exists
// Opens an existing file for writing as it is: never creates, never
// empties. Where the system has symbolic links, a link as the last step is
// not followed but is an error; opening never waits for a FIFO's reader.
int openExistingForWriting(const SystemPath& path, FileHandle& file);
// Empties a file opened for writing, before anything is written to it,
// and marks it written then, as an open that empties it would.
int emptyFile(FileHandle file);
int writeFile(FileHandle file, const char* bytes, std::size_t size);  // all of it, or an error
int closeFile(FileHandle file);
int removeFile(const SystemPath& path);
// The names in folder, "." and ".." left out.
int readFolder(const SystemPath& folder, std::vector<std::string>& names);
// Whether anything has that name (a link that leads nowhere too).
bool pathExists(const SystemPath& path);
// What a folder is and when its names last changed (times in nanoseconds
// since 1970): a name made, removed or renamed in it changes the stamp,
// unless the change comes within the file system's clock step of the last
// one (see PathMap). 0, or the system's error code.
struct FolderStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FolderStamp&) const = default;
};
int folderStampOf(const SystemPath& folder, FolderStamp& stamp);

// Reads what is available, up to size bytes: the count, 0 at the end of the
// input, or -1 with error set.
std::ptrdiff_t readFile(FileHandle file, char* buffer, std::size_t size, int& error);
// Reads up to size bytes of a regular file from offset on, and leaves the
// file's position where it was: the count, 0 at the end, or -1 with error set.
std::ptrdiff_t readFileAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t size, int& error);

FileHandle standardInputHandle();

// Whether standard input / standard output is a terminal (a console).
bool standardInputIsTerminal();
bool standardOutputIsTerminal();

// What tells one file from another whatever path leads to it: device and
// inode on POSIX, volume serial number and file index on Windows.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};
int identityOfPath(const SystemPath& path, FileId& id);  // 0 and the identity, or the error; follows links

// What an open file is: its identity, how many names (hard links) lead
// to it, whether it is a regular file rather than a folder, a FIFO, a
// device or a socket, and its size in bytes.
struct FileStatus {
    FileId id;
    std::uint64_t links = 0;
    bool regular = false;
    std::uint64_t size = 0;
};
int statusOf(FileHandle file, FileStatus& status);  // 0, or the system's error code

// 0 and the open file's identity, or the system's error code.
inline int identityOf(FileHandle file, FileId& id) {
    FileStatus status;
    const int error = statusOf(file, status);
    if (error == 0) id = status.id;
    return error;
}

// False only when the last step of path was looked at and is no symbolic
// link (on Windows, no reparse point).
bool mayBeLink(const SystemPath& path);

// 0, or the system's "too long" error when path is longer than the system
// (and the programs it runs) take.
int checkPathLength(const SystemPath& path);

// Opens the null device on any standard handle the program was started
// without, so that no file it opens takes that handle's place.
void guardStandardHandles();

// True when the error says the file does not exist / already exists.
bool isMissingFile(int error);
bool isExistingFile(int error);

// The system's own words for an error code.
std::string errorText(int error);
// The same words for a message in which more text follows them: without
// the full stop that ends the system's sentence on Windows.
std::string errorClause(int error);
