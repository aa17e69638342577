#include "system/system.h"

#include <utility>

OwnedFile::OwnedFile(OwnedFile&& other) noexcept
    : file_(std::exchange(other.file_, noFile)), system_(std::exchange(other.system_, nullptr)) {}

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
        close();
        file_ = std::exchange(other.file_, noFile);
        system_ = std::exchange(other.system_, nullptr);
    }
    return *this;
}

OwnedFile::~OwnedFile() { close(); }

int OwnedFile::close() {
    if (file_ == noFile) return 0;
    return system_->closeFile(std::exchange(file_, noFile));
}

// A platform open, its file owned when it gives one.
Opened System::openWith(int (*open)(const SystemPath&, FileHandle&), const SystemPath& path) {
    FileHandle handle = noFile;
    const int error = open(path, handle);
    if (error != 0) return {OwnedFile(), error};
    return {own(handle), 0};
}

Opened System::openForReading(const SystemPath& path) { return openWith(::openForReading, path); }
Opened System::createNewFile(const SystemPath& path) { return openWith(::createNewFile, path); }
Opened System::createForWriting(const SystemPath& path) { return openWith(::createForWriting, path); }
Opened System::openExistingForWriting(const SystemPath& path) { return openWith(::openExistingForWriting, path); }
int System::emptyFile(FileHandle file) { return ::emptyFile(file); }

std::ptrdiff_t System::readFile(FileHandle file, char* buffer, std::size_t size, int& error) {
    return ::readFile(file, buffer, size, error);
}

std::ptrdiff_t System::readFileAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t size, int& error) {
    return ::readFileAt(file, offset, buffer, size, error);
}

int System::writeFile(FileHandle file, const char* bytes, std::size_t size) { return ::writeFile(file, bytes, size); }
int System::closeFile(FileHandle file) { return ::closeFile(file); }
int System::removeFile(const SystemPath& path) { return ::removeFile(path); }

ProgramEnd System::runProgram(const char* program, const SystemPath& argument, const SystemPath& writes) {
    return ::runProgram(program, argument, writes, terminal_);
}

int System::identityOf(FileHandle file, FileId& id) { return ::identityOf(file, id); }
int System::identityOfPath(const SystemPath& path, FileId& id) { return ::identityOfPath(path, id); }
int System::statusOf(FileHandle file, FileStatus& status) { return ::statusOf(file, status); }
bool System::mayBeLink(const SystemPath& path) { return ::mayBeLink(path); }
int System::checkPathLength(const SystemPath& path) { return ::checkPathLength(path); }
int System::checkFolder(const SystemPath& path) { return ::checkFolder(path); }
int System::readFolder(const SystemPath& folder, std::vector<std::string>& names) {
    return ::readFolder(folder, names);
}
bool System::pathExists(const SystemPath& path) { return ::pathExists(path); }
int System::folderStampOf(const SystemPath& folder, FolderStamp& stamp) { return ::folderStampOf(folder, stamp); }

System& theSystem() {
    static System system;
    return system;
}
