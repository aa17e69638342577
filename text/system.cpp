/*
 * Passes each call on to the free function of the same name; the leading :: selects that function,
 * without which a method would call itself. Only runProgram adds something, the terminal to lend,
 * which is null in a default-constructed System.
 */
#include "text/system.h"

int System::openForReading(const apstring& path, FileHandle& file) { return ::openForReading(path, file); }
int System::createNewFile(const apstring& path, FileHandle& file) { return ::createNewFile(path, file); }
int System::createForWriting(const apstring& path, FileHandle& file) { return ::createForWriting(path, file); }

std::ptrdiff_t System::readFile(FileHandle file, char* buffer, std::size_t size, int& error) {
    return ::readFile(file, buffer, size, error);
}

int System::writeFile(FileHandle file, const char* bytes, std::size_t size) { return ::writeFile(file, bytes, size); }
int System::closeFile(FileHandle file) { return ::closeFile(file); }
int System::removeFile(const apstring& path) { return ::removeFile(path); }

ProgramEnd System::runProgram(const char* program, const apstring& argument, const apstring& writes) {
    return ::runProgram(program, argument, writes, terminal_);
}

// Built on the first call, then shared by all callers; it lends no terminal.
System& theSystem() {
    static System system;
    return system;
}
