#include "text/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "text/apstring.h"

std::string systemPath(const apstring& path) {
    std::string mapped(path.text(), static_cast<std::size_t>(path.length()));
    for (char& c : mapped)
        if (c == '\\') c = '/';
    return mapped;
}

namespace {

// A path with a NUL byte inside would be cut short by the system call and
// name another file; refuse it instead.
int openPath(const apstring& path, int flags, FileHandle& file) {
    file = noFile;
    if (std::memchr(path.text(), '\0', static_cast<std::size_t>(path.length()))) return EINVAL;
    const std::string mapped = systemPath(path);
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

std::ptrdiff_t readFile(FileHandle file, char* buffer, std::size_t size, int& error) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(file), buffer, size);
        if (got >= 0) return got;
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
    if (std::memchr(path.text(), '\0', static_cast<std::size_t>(path.length()))) return EINVAL;
    return ::unlink(systemPath(path).c_str()) == 0 ? 0 : errno;
}

FileHandle standardInputHandle() { return STDIN_FILENO; }

void guardStandardHandles() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        ::open("/dev/null", O_RDWR);  // takes the lowest free descriptor: fd
    }
}

bool isMissingFile(int error) { return error == ENOENT; }

std::string errorText(int error) { return std::strerror(error); }
