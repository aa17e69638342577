#include "text/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/apstring.h"

int systemPath(const apstring& path, std::string& mapped) {
    mapped.assign(path.text(), static_cast<std::size_t>(path.length()));
    if (mapped.find('\0') != std::string::npos) return EINVAL;
    for (char& c : mapped)
        if (c == '\\') c = '/';
    return 0;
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

namespace {

// A path's steps name no parent folder and it is not absolute.
bool staysBelowByName(const std::string& path) {
    if (!path.empty() && path[0] == '/') return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the folder, with every link on its way resolved, is the current
// folder or one below it. A folder that does not exist holds no file to
// lose: creating the output in it fails and is reported then.
bool folderIsInside(const std::string& folder) {
    if (folder == ".") return true;
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return errno == ENOENT || errno == ENOTDIR;
    const std::string resolved = real;
    std::free(real);
    char* current = ::getcwd(nullptr, 0);  // already free of links
    if (!current) return false;
    std::string here = current;
    std::free(current);
    if (resolved == here) return true;
    if (here != "/") here += '/';
    return resolved.compare(0, here.size(), here) == 0;
}

}  // namespace

OutputPlace placeOfOutput(const apstring& path) {
    std::string target;
    if (systemPath(path, target) != 0) return OutputPlace::inside;  // refused when opened
    if (!staysBelowByName(target)) return OutputPlace::outside;
    // Opening the output follows links; so does this, link by link, to the
    // file that would be written.
    struct stat status {};
    bool exists;
    for (int links = 0;; ++links) {
        exists = ::lstat(target.c_str(), &status) == 0;
        if (!exists || !S_ISLNK(status.st_mode)) break;
        if (links == 40) return OutputPlace::inside;  // a loop: opening it fails (ELOOP)
        std::string pointee(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), pointee.data(), pointee.size());
        if (length < 0) return OutputPlace::inside;
        pointee.resize(static_cast<std::size_t>(length));
        if (pointee.empty() || pointee[0] != '/') {
            const std::string folder = folderOf(target);
            pointee = (folder == "." ? std::string() : folder + "/") + pointee;
        }
        target = pointee;
    }
    if (!folderIsInside(folderOf(target))) return OutputPlace::outside;
    // Only a regular file is emptied and written. A FIFO would hold the run
    // until a reader came; a device or a socket is no file of the user's.
    if (exists && !S_ISREG(status.st_mode)) return OutputPlace::notRegular;
    return OutputPlace::inside;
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
