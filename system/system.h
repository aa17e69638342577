#pragma once
// The calls an export makes to the operating system, behind one small
// interface: the real one (theSystem()) passes each to the platform's own
// function (files.h, process.h), and tests put a double in its place that
// fails the call of their choosing. Streams, exports and the path map are
// given the one they use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/files.h"
#include "system/process.h"

class Terminal;

class System {
public:
    // Runs programs without lending them a terminal.
    System() = default;
    // Lends terminal to every program it runs.
    explicit System(Terminal& terminal) : terminal_(&terminal) {}
    virtual ~System() = default;

    virtual int openForReading(const SystemPath& path, FileHandle& file);
    virtual int createNewFile(const SystemPath& path, FileHandle& file);
    virtual int createForWriting(const SystemPath& path, FileHandle& file);
    virtual int openExistingForWriting(const SystemPath& path, FileHandle& file);
    virtual int emptyFile(FileHandle file);
    virtual std::ptrdiff_t readFile(FileHandle file, char* buffer, std::size_t size, int& error);
    virtual std::ptrdiff_t readFileAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t size,
                                      int& error);
    virtual int writeFile(FileHandle file, const char* bytes, std::size_t size);
    virtual int closeFile(FileHandle file);
    virtual int removeFile(const SystemPath& path);
    virtual ProgramEnd runProgram(const char* program, const SystemPath& argument, const SystemPath& writes);
    // What tells files apart, and the looks at names.
    virtual int identityOf(FileHandle file, FileId& id);
    virtual int identityOfPath(const SystemPath& path, FileId& id);
    virtual int statusOf(FileHandle file, FileStatus& status);
    virtual bool mayBeLink(const SystemPath& path);
    virtual int checkPathLength(const SystemPath& path);
    virtual int checkFolder(const SystemPath& path);
    virtual int readFolder(const SystemPath& folder, std::vector<std::string>& names);
    virtual bool pathExists(const SystemPath& path);

private:
    Terminal* terminal_ = nullptr;
};

// The operating system itself.
System& theSystem();
