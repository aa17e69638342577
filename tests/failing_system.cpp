/*
 * Wraps the real system calls so that a chosen one can be made to fail while the rest do their
 * real work. An override first asks failsNow, which records the call and decides; on a yes it
 * returns the prepared answer and the real call is skipped, otherwise it forwards to System. The
 * opens go through one shared helper that, together with closeFile, keeps the number of open
 * files. closeFile is the exception in order: it does the real work first and asks afterwards.
 */
#include "failing_system.h"

bool FailingSystem::failsNow(Call call) {
    log_.push_back(call);
    // The increment stands before the && so that a call of another kind is counted too. With nth_
    // 2 and call_ statusOf, the first statusOf brings its count to 1 and passes, the second
    // reaches 2 and fails, the third passes again. A count is at least 1 here, so an nth_ of 0
    // matches no call.
    return ++counts_[static_cast<std::size_t>(call)] == nth_ && call == call_;
}

template <class Open>
Opened FailingSystem::opens(Call call, Open open) {
    // Returns before open runs, so a failed create leaves nothing on disk and a failed open does
    // not touch filesOpen_.
    if (failsNow(call)) return {OwnedFile(), error_};
    Opened opened = open();
    // A real open may fail as well; only one that gave a file is counted, since only that one has
    // a file to close later.
    if (opened.file.isOpen()) ++filesOpen_;
    return opened;
}

Opened FailingSystem::openForReading(const SystemPath& path) {
    // The System:: qualifier calls the base version directly; an unqualified call would come back
    // to this override and recurse without end.
    return opens(Call::openForReading, [&] { return System::openForReading(path); });
}

Opened FailingSystem::createNewFile(const SystemPath& path) {
    return opens(Call::createNewFile, [&] { return System::createNewFile(path); });
}

Opened FailingSystem::createForWriting(const SystemPath& path) {
    return opens(Call::createForWriting, [&] { return System::createForWriting(path); });
}

Opened FailingSystem::openExistingForWriting(const SystemPath& path) {
    return opens(Call::openExistingForWriting, [&] { return System::openExistingForWriting(path); });
}

int FailingSystem::emptyFile(FileHandle file) {
    if (failsNow(Call::emptyFile)) return error_;
    return System::emptyFile(file);
}

std::ptrdiff_t FailingSystem::readFile(FileHandle file, char* buffer, std::size_t size, int& error) {
    if (failsNow(Call::readFile)) {
        // The error goes out through the parameter and -1 is the result; the buffer keeps what it
        // held.
        error = error_;
        return -1;
    }
    return System::readFile(file, buffer, size, error);
}

std::ptrdiff_t FailingSystem::readFileAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t size,
                                        int& error) {
    if (failsNow(Call::readFileAt)) {
        error = error_;
        return -1;
    }
    return System::readFileAt(file, offset, buffer, size, error);
}

int FailingSystem::writeFile(FileHandle file, const char* bytes, std::size_t size) {
    if (failsNow(Call::writeFile)) return error_;
    return System::writeFile(file, bytes, size);
}

// The file is closed all the same: only the report fails.
int FailingSystem::closeFile(FileHandle file) {
    const int error = System::closeFile(file);
    // Counted down whatever the close reports, and not for noFile, which opens never counted.
    if (file != noFile) --filesOpen_;
    // Asked only after the real close, so an injected failure replaces the real result but leaks
    // no handle.
    return failsNow(Call::closeFile) ? error_ : error;
}

int FailingSystem::removeFile(const SystemPath& path) {
    if (failsNow(Call::removeFile)) return error_;
    return System::removeFile(path);
}

ProgramEnd FailingSystem::runProgram(const char* program, const SystemPath& argument, const SystemPath& writes) {
    // The program is not started. The answer is end_, not error_: unless the constructor was given
    // an end, that is the default, exited with 0.
    if (failsNow(Call::runProgram)) return end_;
    return System::runProgram(program, argument, writes);
}

int FailingSystem::identityOf(FileHandle file, FileId& id) {
    if (failsNow(Call::identityOf)) return error_;
    return System::identityOf(file, id);
}

int FailingSystem::identityOfPath(const SystemPath& path, FileId& id) {
    if (failsNow(Call::identityOfPath)) return error_;
    return System::identityOfPath(path, id);
}

int FailingSystem::statusOf(FileHandle file, FileStatus& status) {
    if (failsNow(Call::statusOf)) return error_;
    return System::statusOf(file, status);
}

bool FailingSystem::mayBeLink(const SystemPath& path) {
    if (failsNow(Call::mayBeLink)) return true;
    return System::mayBeLink(path);
}

int FailingSystem::checkPathLength(const SystemPath& path) {
    if (failsNow(Call::checkPathLength)) return error_;
    return System::checkPathLength(path);
}

int FailingSystem::checkFolder(const SystemPath& path) {
    if (failsNow(Call::checkFolder)) return error_;
    return System::checkFolder(path);
}

int FailingSystem::readFolder(const SystemPath& folder, std::vector<std::string>& names) {
    if (failsNow(Call::readFolder)) return error_;
    return System::readFolder(folder, names);
}

bool FailingSystem::pathExists(const SystemPath& path) {
    if (failsNow(Call::pathExists)) return false;
    return System::pathExists(path);
}

int FailingSystem::folderStampOf(const SystemPath& folder, FolderStamp& stamp) {
    if (failsNow(Call::folderStampOf)) return error_;
    return System::folderStampOf(folder, stamp);
}

OutputPlace FailingSystem::placeOfOutput(const SystemPath& path) {
    if (failsNow(Call::placeOfOutput)) return OutputPlace::outside;
    return System::placeOfOutput(path);
}

bool FailingSystem::isLinkToNothing(const SystemPath& path) {
    if (failsNow(Call::isLinkToNothing)) return true;
    return System::isLinkToNothing(path);
}

bool FailingSystem::environmentValue(const char* name, std::string& value) {
    if (failsNow(Call::environmentValue)) return false;
    return System::environmentValue(name, value);
}

std::string FailingSystem::homeFolder() {
    if (failsNow(Call::homeFolder)) return {};
    return System::homeFolder();
}

void FailingSystem::listTextToUtf8(apstring& text, ListEncoding encoding) {
    if (failsNow(Call::listTextToUtf8)) return;
    System::listTextToUtf8(text, encoding);
}

void FailingSystem::showText(std::FILE* stream, const char* text, std::size_t size) {
    if (failsNow(Call::showText)) return;
    System::showText(stream, text, size);
}
