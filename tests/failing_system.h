#pragma once
// A System for tests that fails one call of their choosing: the nth call
// of one kind ends with the given error (for the converter's run, the
// given end; for a call without an error, the answer noted at it); every
// other call goes to the real system. It records the calls in their
// order, and counts the files left open.

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "system/system.h"

class FailingSystem : public System {
public:
    enum class Call {
        openForReading, createNewFile, createForWriting, openExistingForWriting, emptyFile, readFile, readFileAt,
        writeFile, closeFile, removeFile, runProgram, identityOf, identityOfPath, statusOf, mayBeLink,
        checkPathLength, checkFolder, readFolder, pathExists, folderStampOf, placeOfOutput, isLinkToNothing,
        environmentValue, homeFolder, listTextToUtf8, showText,
        count  // the number of kinds, not a call
    };

    FailingSystem(Call call, int nth, int error) : call_(call), nth_(nth), error_(error) {}
    // Fails no call: only records them.
    FailingSystem() : FailingSystem(Call::count, 0, 0) {}
    FailingSystem(int nth, ProgramEnd end) : call_(Call::runProgram), nth_(nth), end_(end) {}

    Opened openForReading(const SystemPath& path) override;
    Opened createNewFile(const SystemPath& path) override;
    Opened createForWriting(const SystemPath& path) override;
    Opened openExistingForWriting(const SystemPath& path) override;
    int emptyFile(FileHandle file) override;
    std::ptrdiff_t readFile(FileHandle file, char* buffer, std::size_t size, int& error) override;
    std::ptrdiff_t readFileAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t size,
                              int& error) override;
    int writeFile(FileHandle file, const char* bytes, std::size_t size) override;
    int removeFile(const SystemPath& path) override;
    ProgramEnd runProgram(const char* program, const SystemPath& argument, const SystemPath& writes) override;
    int identityOf(FileHandle file, FileId& id) override;
    int identityOfPath(const SystemPath& path, FileId& id) override;
    int statusOf(FileHandle file, FileStatus& status) override;
    // Fails as "it may be one".
    bool mayBeLink(const SystemPath& path) override;
    int checkPathLength(const SystemPath& path) override;
    int checkFolder(const SystemPath& path) override;
    int readFolder(const SystemPath& folder, std::vector<std::string>& names) override;
    // Fails as "it is not there".
    bool pathExists(const SystemPath& path) override;
    int folderStampOf(const SystemPath& folder, FolderStamp& stamp) override;
    // Fails as a place that cannot be told: outside the current folder,
    // which is refused.
    OutputPlace placeOfOutput(const SystemPath& path) override;
    // Fails as "it may be one".
    bool isLinkToNothing(const SystemPath& path) override;
    // Fails as "not set".
    bool environmentValue(const char* name, std::string& value) override;
    // Fails as "none known".
    std::string homeFolder() override;
    // Fails as a line left as it was read.
    void listTextToUtf8(apstring& text, ListEncoding encoding) override;
    // Fails as a write that puts out nothing: the text is lost, as on a
    // console that takes none of it (showText tells no error).
    void showText(std::FILE* stream, const char* text, std::size_t size) override;

    // How often a kind of call was made.
    int calls(Call call) const { return counts_[static_cast<std::size_t>(call)]; }
    // Every call made, in order.
    const std::vector<Call>& log() const { return log_; }
    // Files opened through this system and not closed.
    int filesOpen() const { return filesOpen_; }

protected:
    // Counts the file closed; fails as the system would after closing it.
    int closeFile(FileHandle file) override;

private:
    bool failsNow(Call call);
    // An open of the given kind: failed with no file, or made by open (the
    // real system's) and counted when it gave a file.
    template <class Open>
    Opened opens(Call call, Open open);

    Call call_;
    int nth_;
    int error_ = 0;
    ProgramEnd end_{ProgramEnd::How::exited, 0};
    std::array<int, static_cast<std::size_t>(Call::count)> counts_{};
    int filesOpen_ = 0;
    std::vector<Call> log_;
};
