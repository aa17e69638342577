#include "text/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/apstring.h"

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where Wine keeps its drives: WINEPREFIX, by default ~/.wine.
std::string winePrefix() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') return prefix;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : "";
    }
    return std::string(home) + "/.wine";
}

// The path with every backslash made a slash; EINVAL for a NUL byte,
// which the system would take for the end of another path.
int withSlashes(const apstring& path, std::string& mapped) {
    mapped.assign(path.view());
    if (mapped.find('\0') != std::string::npos) return EINVAL;
    for (char& c : mapped)
        if (c == '\\') c = '/';
    return 0;
}

// A path with slashes that starts with a drive, split into the drive's
// folder in the Wine prefix (ending in a slash) and the rest; false for a
// path without a drive. A drive means what it means to Wine: every prefix
// keeps a link named after each drive, in lower case, in its dosdevices
// folder.
bool splitAtDrive(const std::string& path, std::string& drive, std::string& rest) {
    if (path.size() < 2 || !isDriveLetter(path[0]) || path[1] != ':') return false;
    const char letter = static_cast<char>(path[0] | 0x20);
    drive = winePrefix() + "/dosdevices/" + letter + ":/";
    rest = path.substr(path.size() > 2 && path[2] == '/' ? 3 : 2);
    return true;
}

}  // namespace

int systemPath(const apstring& path, std::string& mapped) {
    if (const int error = withSlashes(path, mapped)) return error;
    std::string drive;
    std::string rest;
    if (splitAtDrive(mapped, drive, rest)) mapped = drive + rest;
    return 0;
}

namespace {

bool sameIgnoringCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] | 0x20) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] | 0x20) : b[i];
        if (x != y) return false;
    }
    return a[i] == '\0' && i == b.size();
}

// The entry of folder whose name equals name ignoring ASCII case; of
// several, the first in byte order. Empty when there is none, or when the
// folder cannot be read (error then says why).
std::string entryIgnoringCase(const std::string& folder, const std::string& name, int& error) {
    DIR* entries = ::opendir(folder.empty() ? "." : folder.c_str());
    if (entries == nullptr) {
        error = errno;
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(entries)) {
        if (sameIgnoringCase(entry->d_name, name) && (found.empty() || found.compare(entry->d_name) > 0))
            found = entry->d_name;
    }
    ::closedir(entries);
    return found;
}

apstring fromSystem(const std::string& path) {
    apstring result;
    result.appendChars(path);
    return result;
}

bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The folder as the system takes it, ending in a slash, and the names
// below it with slashes; false for a NUL byte, which an open then refuses.
bool systemParts(const apstring& folder, const apstring& below, std::string& path, std::string& rest) {
    if (systemPath(folder, path) != 0 || withSlashes(below, rest) != 0) return false;
    if (!path.empty() && path.back() != '/') path += '/';
    return true;
}

}  // namespace

apstring pathAsWritten(const apstring& folder, const apstring& below) {
    std::string path;
    std::string rest;
    if (!systemParts(folder, below, path, rest)) return folder + below;
    return fromSystem(path + rest);
}

namespace {

// path + rest, where path is a folder ending in a slash and rest the names
// below it: as written when that exists, else name by name, each as
// written when that exists, else as its folder spells it. A folder on the
// way that cannot be read leaves its names as written, and its error in
// unreadFolder.
std::string matchedBelow(std::string path, const std::string& rest, int* unreadFolder) {
    const std::size_t folderLength = path.size();
    path += rest;
    if (exists(path)) return path;

    path.resize(folderLength);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        const std::string name = rest.substr(start, end - start);
        std::string candidate = path + name;
        if (!name.empty() && name != "." && name != ".." && !exists(candidate)) {
            int error = 0;
            const std::string spelled = entryIgnoringCase(path, name, error);
            if (!spelled.empty()) candidate = path + spelled;
            if (error != 0 && unreadFolder != nullptr && *unreadFolder == 0) *unreadFolder = error;
        }
        path = std::move(candidate);
        if (end == rest.size()) break;
        path += '/';
        start = end + 1;
    }
    return path;
}

}  // namespace

apstring pathBelow(const apstring& folder, const apstring& below, int* unreadFolder) {
    std::string path;
    std::string rest;
    if (!systemParts(folder, below, path, rest)) return folder + below;
    return fromSystem(matchedBelow(std::move(path), rest, unreadFolder));
}

apstring folderAsFound(const apstring& folder, int* unreadFolder) {
    std::string path;
    if (withSlashes(folder, path) != 0) return folder;
    std::string drive;
    std::string rest;
    if (!splitAtDrive(path, drive, rest)) return fromSystem(path);
    return fromSystem(matchedBelow(std::move(drive), rest, unreadFolder));
}

int checkFolder(const apstring& path) {
    std::string mapped;
    if (const int error = systemPath(path, mapped)) return error;
    struct stat status {};
    if (::stat(mapped.c_str(), &status) != 0) return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

namespace {

int openPath(const apstring& path, int flags, FileHandle& file) {
    file = noFile;
    std::string mapped;
    if (const int error = systemPath(path, mapped)) return error;
    int fd;
    do fd = ::open(mapped.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    file = fd;
    return 0;
}

}  // namespace

int openForReading(const apstring& path, FileHandle& file) { return openPath(path, O_RDONLY, file); }

int createForWriting(const apstring& path, FileHandle& file) {
    return openPath(path, O_WRONLY | O_CREAT | O_TRUNC, file);
}

int createNewFile(const apstring& path, FileHandle& file) {
    return openPath(path, O_WRONLY | O_CREAT | O_EXCL, file);
}

std::ptrdiff_t readFile(FileHandle file, char* buffer, std::size_t size, int& error) {
    const int fd = static_cast<int>(file);
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return got;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Left non-blocking by whoever started us: wait for the input
            // instead of taking its absence for the end.
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

int writeFile(FileHandle file, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(static_cast<int>(file), bytes, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

int closeFile(FileHandle file) { return ::close(static_cast<int>(file)) == 0 ? 0 : errno; }

int removeFile(const apstring& path) {
    std::string mapped;
    if (const int error = systemPath(path, mapped)) return error;
    return ::unlink(mapped.c_str()) == 0 ? 0 : errno;
}

FileHandle standardInputHandle() { return STDIN_FILENO; }

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

namespace {

FileId identityFrom(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

int identityOf(FileHandle file, FileId& id) {
    struct stat status {};
    if (::fstat(static_cast<int>(file), &status) != 0) return errno;
    id = identityFrom(status);
    return 0;
}

int identityOfPath(const apstring& path, FileId& id) {
    std::string mapped;
    if (const int error = systemPath(path, mapped)) return error;
    struct stat status {};
    if (::stat(mapped.c_str(), &status) != 0) return errno;
    id = identityFrom(status);
    return 0;
}

int checkPathLength(const apstring& path) {
    std::string mapped;
    if (const int error = systemPath(path, mapped)) return error;
    if (mapped.size() >= PATH_MAX) return ENAMETOOLONG;
    for (std::size_t start = 0; start <= mapped.size();) {
        std::size_t end = mapped.find('/', start);
        if (end == std::string::npos) end = mapped.size();
        if (end - start > NAME_MAX) return ENAMETOOLONG;
        start = end + 1;
    }
    return 0;
}

void guardStandardHandles() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        ::open("/dev/null", O_RDWR);  // takes the lowest free descriptor: fd
    }
}

bool isMissingFile(int error) { return error == ENOENT; }
bool isExistingFile(int error) { return error == EEXIST; }

std::string errorText(int error) { return std::strerror(error); }
std::string errorClause(int error) { return std::strerror(error); }  // never ends in a full stop
