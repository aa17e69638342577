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
class System;

// A file opened through a System, and the one owner of it: it is closed
// once, through that same System (so that a System standing in for the
// real one in tests sees every close and may fail it). It moves but is not
// copied. close() closes it and tells how that went; an owner that goes
// without that closes what it holds, the close's error unheard. What it
// lends (get()) is a plain FileHandle, valid while it holds the file: a
// FileHandle is never closed by whoever holds it.
class OwnedFile {
public:
    OwnedFile() = default;
    OwnedFile(OwnedFile&& other) noexcept;
    OwnedFile& operator=(OwnedFile&& other) noexcept;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile();

    // The file, lent; noFile when none is held.
    FileHandle get() const { return file_; }
    bool isOpen() const { return file_ != noFile; }
    // Closes the file held: 0 (also when none was), or the system's error
    // code. Nothing is held afterwards, whatever the close's outcome.
    int close();

private:
    friend class System;  // the opens make one
    OwnedFile(FileHandle file, System& system) : file_(file), system_(&system) {}

    FileHandle file_ = noFile;
    System* system_ = nullptr;
};

// What an open gives: the file, owned, with error 0; or the system's
// error code and no file. A file is held exactly when error is 0.
struct Opened {
    OwnedFile file;
    int error = 0;
};

class System {
public:
    // Runs programs without lending them a terminal.
    System() = default;
    // Lends terminal to every program it runs.
    explicit System(Terminal& terminal) : terminal_(&terminal) {}
    virtual ~System() = default;

    // The opens (files.h says what each does): the file, owned, or the
    // system's error code (Opened). The file is closed through this System.
    virtual Opened openForReading(const SystemPath& path);
    virtual Opened createNewFile(const SystemPath& path);
    virtual Opened createForWriting(const SystemPath& path);
    virtual Opened openExistingForWriting(const SystemPath& path);
    virtual int emptyFile(FileHandle file);
    virtual std::ptrdiff_t readFile(FileHandle file, char* buffer, std::size_t size, int& error);
    virtual std::ptrdiff_t readFileAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t size,
                                      int& error);
    virtual int writeFile(FileHandle file, const char* bytes, std::size_t size);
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
    virtual int folderStampOf(const SystemPath& folder, FolderStamp& stamp);

protected:
    // Only an OwnedFile closes a file: what an open gave, once.
    friend class OwnedFile;
    virtual int closeFile(FileHandle file);
    // The file an open gave, owned, closed through this System.
    OwnedFile own(FileHandle file) { return OwnedFile(file, *this); }

private:
    Opened openWith(int (*open)(const SystemPath&, FileHandle&), const SystemPath& path);

    Terminal* terminal_ = nullptr;
};

// The operating system itself.
System& theSystem();
