#include "system/system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "system/caught_signals_posix.h"

namespace {

// The path as open() takes it; EINVAL for a NUL byte, which the system
// would take for the end of another path.
int refusal(const SystemPath& path) { return path.holdsNul() ? EINVAL : 0; }

}  // namespace

int System::checkFolder(const SystemPath& path) {
    if (const int error = refusal(path)) return error;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
    // Its files are opened through it, and names not found as written are
    // looked up in its list: it must let this user (the effective one, as
    // the opens will be checked) enter it and read it.
    return ::faccessat(AT_FDCWD, path.c_str(), R_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

namespace {

int openPath(const SystemPath& path, int flags, FileHandle& file) {
    file = noFile;
    if (const int error = refusal(path)) return error;
    actOnSignals();  // once a file: a long list pass ends or stops when asked
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && interruptedCall());  // a FIFO's open waits for its writer
    if (fd < 0) return errno;
    file = fd;
    return 0;
}

}  // namespace

Opened System::openForReading(const SystemPath& path) {
    FileHandle file;
    const int error = openPath(path, O_RDONLY, file);
    return opened(error, file);
}

Opened System::createForWriting(const SystemPath& path) {
    FileHandle file;
    const int error = openPath(path, O_WRONLY | O_CREAT | O_TRUNC, file);
    return opened(error, file);
}

Opened System::createNewFile(const SystemPath& path) {
    FileHandle file;
    const int error = openPath(path, O_WRONLY | O_CREAT | O_EXCL, file);
    return opened(error, file);
}

// O_NONBLOCK only matters at the open: a FIFO without a reader fails
// (ENXIO) instead of holding the run; regular files ignore the flag.
Opened System::openExistingForWriting(const SystemPath& path) {
    FileHandle file;
    const int error = openPath(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, file);
    return opened(error, file);
}

int System::emptyFile(FileHandle file) {
    int result;
    do result = ::ftruncate(static_cast<int>(file), 0);
    while (result != 0 && interruptedCall());
    return result == 0 ? 0 : errno;
}

std::ptrdiff_t System::readFile(FileHandle file, char* buffer, std::size_t size, int& error) {
    const int fd = static_cast<int>(file);
    actOnSignals();  // once a block: a long scan ends or stops when asked
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return got;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Left non-blocking by whoever started us: wait for the input
            // instead of taking its absence for the end.
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || interruptedCall()) continue;
        }
        if (!interruptedCall()) {
            error = errno;
            return -1;
        }
    }
}

std::ptrdiff_t System::readFileAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t size, int& error) {
    for (;;) {
        const ssize_t got = ::pread(static_cast<int>(file), buffer, size, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

int System::writeFile(FileHandle file, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(static_cast<int>(file), bytes, size);
        if (put < 0) {
            if (interruptedCall()) continue;  // and a broken pipe's SIGPIPE ends the run here
            return errno;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

int System::closeFile(FileHandle file) { return ::close(static_cast<int>(file)) == 0 ? 0 : errno; }

int System::removeFile(const SystemPath& path) {
    if (const int error = refusal(path)) return error;
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int System::readFolder(const SystemPath& folder, std::vector<std::string>& names) {
    if (const int error = refusal(folder)) return error;
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return errno;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(entries);
    return 0;
}

bool System::pathExists(const SystemPath& path) {
    struct stat status {};
    return refusal(path) == 0 && ::lstat(path.c_str(), &status) == 0;
}

int System::folderStampOf(const SystemPath& folder, FolderStamp& stamp) {
    if (const int error = refusal(folder)) return error;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return errno;
    constexpr std::int64_t second = 1000000000;
    stamp.device = static_cast<std::uint64_t>(status.st_dev);
    stamp.inode = static_cast<std::uint64_t>(status.st_ino);
    stamp.modified = std::int64_t{status.st_mtim.tv_sec} * second + status.st_mtim.tv_nsec;
    stamp.changed = std::int64_t{status.st_ctim.tv_sec} * second + status.st_ctim.tv_nsec;
    return 0;
}

FileHandle System::standardInputHandle() { return STDIN_FILENO; }

bool System::standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool System::standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

namespace {

FileId identityFrom(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

int System::statusOf(FileHandle file, FileStatus& fileStatus) {
    struct stat status {};
    if (::fstat(static_cast<int>(file), &status) != 0) return errno;
    fileStatus.id = identityFrom(status);
    fileStatus.links = static_cast<std::uint64_t>(status.st_nlink);
    fileStatus.regular = S_ISREG(status.st_mode);
    fileStatus.size = static_cast<std::uint64_t>(status.st_size);
    return 0;
}

bool System::mayBeLink(const SystemPath& path) {
    struct stat status {};
    return refusal(path) != 0 || ::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode);
}

int System::identityOfPath(const SystemPath& path, FileId& id) {
    if (const int error = refusal(path)) return error;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return errno;
    id = identityFrom(status);
    return 0;
}

int System::checkPathLength(const SystemPath& path) {
    if (const int error = refusal(path)) return error;
    const std::string& mapped = path.bytes();
    if (mapped.size() >= PATH_MAX) return ENAMETOOLONG;
    for (std::size_t start = 0; start <= mapped.size();) {
        std::size_t end = mapped.find('/', start);
        if (end == std::string::npos) end = mapped.size();
        if (end - start > NAME_MAX) return ENAMETOOLONG;
        start = end + 1;
    }
    return 0;
}

void System::guardStandardHandles() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        ::open("/dev/null", O_RDWR);  // takes the lowest free descriptor: fd
    }
}

bool isMissingFile(int error) { return error == ENOENT; }
bool isExistingFile(int error) { return error == EEXIST; }

std::string errorText(int error) { return std::strerror(error); }
std::string errorClause(int error) { return std::strerror(error); }  // never ends in a full stop
