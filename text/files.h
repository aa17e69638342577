#pragma once
// The few file-system operations the program uses, with one implementation
// per platform (files_posix.cpp, files_win32.cpp). Paths come as the
// program builds them, folders joined by backslashes; each platform maps
// them to its own form in systemPath. On Linux that means Wine's: every
// backslash becomes a slash, and a path starting with a drive ("C:\...")
// goes to that drive's link in the Wine prefix,
// $WINEPREFIX/dosdevices/c:/..., with WINEPREFIX by default ~/.wine.

#include <cstddef>
#include <cstdint>
#include <string>

class apstring;

using FileHandle = std::intptr_t;
constexpr FileHandle noFile = -1;

// The path as handed to the operating system, in mapped; 0, or EINVAL-like
// error for a path holding a NUL byte, which the system would cut short
// and so take for another path.
int systemPath(const apstring& path, std::string& mapped);

// The path of a file below folder, as the system is to be given it. On
// Windows that is folder + below: the system matches names ignoring case.
// On Linux the folder is mapped as systemPath maps it, and a name below it
// that does not exist as written is matched against its folder's entries
// ignoring ASCII case, as Wine matches them: an exact match always wins,
// and of several names that differ only in case the first in byte order
// is taken. A name with no match at all stays as written; when that is
// because a folder on the way cannot be read, unreadFolder (if given and
// still 0) gets the system's error for it.
apstring pathBelow(const apstring& folder, const apstring& below, int* unreadFolder = nullptr);
// A folder as the system finds it. On Windows the folder as given. On
// Linux it is mapped as systemPath maps it, and for a path that starts with
// a drive every name after the drive is matched as pathBelow matches the
// names below a folder (Wine finds them so); a path without a drive is
// taken as written.
apstring folderAsFound(const apstring& folder, int* unreadFolder = nullptr);
// The same path with every name as written, looked up nowhere: what
// pathBelow gives when it all exists. Costs no call to the system.
apstring pathAsWritten(const apstring& folder, const apstring& below);

// 0 when path names a folder, otherwise the system's error code.
int checkFolder(const apstring& path);

// Each returns 0 on success, otherwise the system's error code.
int openForReading(const apstring& path, FileHandle& file);  // never creates
int createForWriting(const apstring& path, FileHandle& file);  // empties an existing file
int createNewFile(const apstring& path, FileHandle& file);  // fails when the file exists
int writeFile(FileHandle file, const char* bytes, std::size_t size);  // all of it, or an error
int closeFile(FileHandle file);
int removeFile(const apstring& path);

// Reads what is available, up to size bytes: the count, 0 at the end of the
// input, or -1 with error set.
std::ptrdiff_t readFile(FileHandle file, char* buffer, std::size_t size, int& error);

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
// 0 and the file's identity, or the system's error code.
int identityOf(FileHandle file, FileId& id);
int identityOfPath(const apstring& path, FileId& id);  // follows links

// 0, or the system's "too long" error when path is longer than the system
// (and the programs it runs) take.
int checkPathLength(const apstring& path);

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
