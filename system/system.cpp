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

Opened System::opened(int error, FileHandle file) {
    if (error != 0) return {OwnedFile(), error};
    return {own(file), 0};
}

// The status's identity, asked of this class's own look: a double that
// counts or fails statusOf sees only the calls made of it.
int System::identityOf(FileHandle file, FileId& id) {
    FileStatus status;
    const int error = System::statusOf(file, status);
    if (error == 0) id = status.id;
    return error;
}
