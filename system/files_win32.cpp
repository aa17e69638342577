#include "system/system.h"

#include <algorithm>
#include <iterator>
#include <cwchar>
#include <string>
#include <windows.h>

#include "system/console_win32.h"
#include "system/encoding_win32.h"

namespace {

// Paths stay UTF-8 as the program built them; they reach the system
// through the wide calls, and Windows reads the backslashes itself.
int widePath(const SystemPath& path, std::wstring& wide) {
    if (path.holdsNul()) return ERROR_INVALID_NAME;
    wide = wideOf(path.bytes());
    return 0;
}

}  // namespace

int System::checkFolder(const SystemPath& path) {
    std::wstring wide;
    if (const int error = widePath(path, wide)) return error;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(::GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
    // Its files are opened through it: it must let this user in and list
    // it, which the attributes alone never tell.
    const HANDLE folder = ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
    ::CloseHandle(folder);
    return 0;
}

namespace {

// Handles travel as the portable FileHandle, an integer wide enough for them.
HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }  // NOLINT(performance-no-int-to-ptr)
FileHandle fileOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// Handles are made without inheritance, so a converter never holds our files.
int openPath(const SystemPath& path, DWORD access, DWORD share, DWORD disposition, FileHandle& file,
             DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    file = noFile;
    std::wstring wide;
    if (const int error = widePath(path, wide)) return error;
    const HANDLE handle = ::CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
    file = fileOf(handle);
    return 0;
}

}  // namespace

Opened System::openForReading(const SystemPath& path) {
    FileHandle file;
    const int error =
        openPath(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, file);
    return opened(error, file);
}

Opened System::createForWriting(const SystemPath& path) {
    FileHandle file;
    const int error = openPath(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, file);
    return opened(error, file);
}

Opened System::createNewFile(const SystemPath& path) {
    FileHandle file;
    const int error = openPath(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, file);
    return opened(error, file);
}

// Links are followed: the output's place is told by its final path before
// it is opened (output_place_win32.cpp).
Opened System::openExistingForWriting(const SystemPath& path) {
    FileHandle file;
    const int error = openPath(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, file);
    return opened(error, file);
}

// An empty file's end set where it is need not change its time: the time
// is set too.
int System::emptyFile(FileHandle file) {
    const LARGE_INTEGER start{};
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    if (!::SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(handleOf(file)) ||
        !::SetFileTime(handleOf(file), nullptr, nullptr, &now))
        return static_cast<int>(::GetLastError());
    return 0;
}

std::ptrdiff_t System::readFile(FileHandle file, char* buffer, std::size_t size, int& error) {
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    // Typed lines are read by the keyboard (app/console), as characters.
    if (::GetFileType(handleOf(file)) == FILE_TYPE_CHAR) want = std::min(want, static_cast<DWORD>(consoleReadLimit));
    DWORD got = 0;
    if (::ReadFile(handleOf(file), buffer, want, &got, nullptr)) return static_cast<std::ptrdiff_t>(got);
    const DWORD code = ::GetLastError();
    // The writer of a pipe has closed it: that is the end of the input.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
    error = static_cast<int>(code);
    return -1;
}

// A read at an offset moves the position of a handle opened for ordinary
// reads: it is put back.
std::ptrdiff_t System::readFileAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t size, int& error) {
    const HANDLE handle = handleOf(file);
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
        error = static_cast<int>(::GetLastError());
        return -1;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const BOOL read = ::ReadFile(handle, buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got, &at);
    const DWORD code = read ? 0 : ::GetLastError();
    ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    if (read) return static_cast<std::ptrdiff_t>(got);
    if (code == ERROR_HANDLE_EOF) return 0;
    error = static_cast<int>(code);
    return -1;
}

int System::writeFile(FileHandle file, const char* bytes, std::size_t size) {
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(handleOf(file), bytes, part, &put, nullptr)) return static_cast<int>(::GetLastError());
        if (put == 0) return ERROR_WRITE_FAULT;
        bytes += put;
        size -= put;
    }
    return 0;
}

int System::closeFile(FileHandle file) {
    return ::CloseHandle(handleOf(file)) ? 0 : static_cast<int>(::GetLastError());
}

int System::removeFile(const SystemPath& path) {
    std::wstring wide;
    if (const int error = widePath(path, wide)) return error;
    return ::DeleteFileW(wide.c_str()) ? 0 : static_cast<int>(::GetLastError());
}

FileHandle System::standardInputHandle() {
    const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? noFile : fileOf(handle);
}

bool System::standardInputIsTerminal() {
    DWORD mode;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool System::standardOutputIsTerminal() {
    DWORD mode;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int System::statusOf(FileHandle file, FileStatus& status) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(handleOf(file), &information)) return static_cast<int>(::GetLastError());
    status.id.volume = information.dwVolumeSerialNumber;
    status.id.index = std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
    status.links = information.nNumberOfLinks;
    status.regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                     ::GetFileType(handleOf(file)) == FILE_TYPE_DISK;
    status.size = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
    return 0;
}

bool System::mayBeLink(const SystemPath& path) {
    std::wstring wide;
    if (widePath(path, wide) != 0) return true;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

int System::identityOfPath(const SystemPath& path, FileId& id) {
    FileHandle file;
    // No access asked: only the file's information is read. The flag lets
    // a folder be opened too.
    if (const int error = openPath(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                   file, FILE_FLAG_BACKUP_SEMANTICS))
        return error;
    const int error = System::identityOf(file, id);
    System::closeFile(file);
    return error;
}

// The byte calls, and most programs, take no more than MAX_PATH - 1
// characters; the converter is one of those programs.
int System::checkPathLength(const SystemPath& path) {
    std::wstring wide;
    if (const int error = widePath(path, wide)) return error;
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);  // with its NUL
    return length > MAX_PATH || wide.size() >= MAX_PATH ? ERROR_FILENAME_EXCED_RANGE : 0;
}

// Files opened later never take the place of a missing standard handle on
// Windows, so there is nothing to guard.
void System::guardStandardHandles() {}

bool isMissingFile(int error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }
bool isExistingFile(int error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

std::string errorText(int error) {
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&message),
        0, nullptr);
    std::string text = length > 0 && message ? utf8Of(message, length) : std::string();
    if (message) ::LocalFree(message);
    // One line: the system's text ends in CR LF and may hold more of them.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) text = "error " + std::to_string(error);
    return text;
}

std::string errorClause(int error) {
    std::string text = errorText(error);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

int System::readFolder(const SystemPath& folder, std::vector<std::string>& names) {
    std::wstring wide;
    if (const int error = widePath(folder, wide)) return error;
    if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
    wide += L'*';
    WIN32_FIND_DATAW entry;
    const HANDLE found = ::FindFirstFileW(wide.c_str(), &entry);
    if (found == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
    do {
        const std::string name = utf8Of(entry.cFileName, std::wcslen(entry.cFileName));
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(found, &entry));
    ::FindClose(found);
    return 0;
}

bool System::pathExists(const SystemPath& path) {
    std::wstring wide;
    return widePath(path, wide) == 0 && ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A FILETIME counts 100 ns steps from 1601, 11,644,473,600 s before 1970.
int System::folderStampOf(const SystemPath& folder, FolderStamp& stamp) {
    FileHandle file;
    if (const int error = openPath(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                   file, FILE_FLAG_BACKUP_SEMANTICS))
        return error;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool got = ::GetFileInformationByHandle(handleOf(file), &info) != 0;
    const int error = got ? 0 : static_cast<int>(::GetLastError());
    System::closeFile(file);
    if (!got) return error;
    const auto nanoseconds = [](const FILETIME& time) {
        const std::uint64_t steps = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
        return (static_cast<std::int64_t>(steps) - 116444736000000000) * 100;
    };
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    stamp.modified = nanoseconds(info.ftLastWriteTime);
    stamp.changed = stamp.modified;
    return 0;
}
