#pragma once
// The calls an export makes to the operating system, behind one small
// interface: the real one (system()) passes each to the platform's own
// function (files.h, process.h), and tests put a double in its place that
// fails the call of their choosing. Streams and exports are given the one
// they use; code that is given none uses the system's.

#include <cstddef>

#include "text/files.h"
#include "text/process.h"

class apstring;
class Terminal;

class System {
public:
    // Runs programs without lending them a terminal.
    System() = default;
    // Lends terminal to every program it runs.
    explicit System(Terminal& terminal) : terminal_(&terminal) {}
    virtual ~System() = default;

    virtual int openForReading(const apstring& path, FileHandle& file);
    virtual int createNewFile(const apstring& path, FileHandle& file);
    virtual int createForWriting(const apstring& path, FileHandle& file);
    virtual std::ptrdiff_t readFile(FileHandle file, char* buffer, std::size_t size, int& error);
    virtual int writeFile(FileHandle file, const char* bytes, std::size_t size);
    virtual int closeFile(FileHandle file);
    virtual int removeFile(const apstring& path);
    virtual ProgramEnd runProgram(const char* program, const apstring& argument, const apstring& writes);

private:
    Terminal* terminal_ = nullptr;
};

// The operating system itself.
System& theSystem();
