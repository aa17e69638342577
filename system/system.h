#pragma once
// The program's one way to the operating system: every file and process
// call goes through a System, whose methods are the platform's own code
// (files_posix.cpp and process_posix.cpp, files_win32.cpp and
// process_win32.cpp). main makes the run's one System and hands it down;
// tests put a double in its place that fails the call of their choosing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "system/files.h"
#include "system/output_place.h"
#include "system/process.h"
#include "text/encoding.h"

class Terminal;
class System;
class apstring;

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
    // Runs programs without lending them a terminal, until lendTerminal.
    System() = default;
    virtual ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Lends terminal to every program it runs from now on: a run that
    // reads keys, once its terminal is set up.
    void lendTerminal(Terminal& terminal) { terminal_ = &terminal; }

    // Paths come in the system's form (SystemPath, made by PathMap) and are
    // handed on as they are; a path holding a NUL byte, which the system
    // would cut short and so take for another path, is refused with an
    // EINVAL-like error. Each call that gives an int gives 0 on success,
    // otherwise the system's error code.

    // The opens: the file, owned, or the system's error code (Opened). The
    // file is closed through this System.
    virtual Opened openForReading(const SystemPath& path);  // never creates
    virtual Opened createNewFile(const SystemPath& path);  // fails when the file exists
    virtual Opened createForWriting(const SystemPath& path);  // empties an existing file
    // Opens an existing file for writing as it is: never creates, never
    // empties. Where the system has symbolic links, a link as the last step
    // is not followed but is an error; opening never waits for a FIFO's
    // reader.
    virtual Opened openExistingForWriting(const SystemPath& path);
    // Empties a file opened for writing, before anything is written to it,
    // and marks it written then, as an open that empties it would.
    virtual int emptyFile(FileHandle file);
    // Reads what is available, up to size bytes: the count, 0 at the end of
    // the input, or -1 with error set.
    virtual std::ptrdiff_t readFile(FileHandle file, char* buffer, std::size_t size, int& error);
    // Reads up to size bytes of a regular file from offset on, and leaves
    // the file's position where it was: the count, 0 at the end, or -1 with
    // error set.
    virtual std::ptrdiff_t readFileAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t size,
                                      int& error);
    virtual int writeFile(FileHandle file, const char* bytes, std::size_t size);  // all of it, or an error
    virtual int removeFile(const SystemPath& path);
    // Runs a program as process.h tells, lending it the terminal when this
    // System was given one.
    virtual ProgramEnd runProgram(const char* program, const SystemPath& argument, const SystemPath& writes);

    // What tells files apart, and the looks at names.
    virtual int identityOf(FileHandle file, FileId& id);
    virtual int identityOfPath(const SystemPath& path, FileId& id);  // follows links
    virtual int statusOf(FileHandle file, FileStatus& status);
    // False only when the last step of path was looked at and is no
    // symbolic link (on Windows, no reparse point).
    virtual bool mayBeLink(const SystemPath& path);
    // The system's "too long" error when path is longer than the system
    // (and the programs it runs) take.
    virtual int checkPathLength(const SystemPath& path);
    // 0 when path names a folder that this user may enter and list.
    virtual int checkFolder(const SystemPath& path);
    // The names in folder, "." and ".." left out.
    virtual int readFolder(const SystemPath& folder, std::vector<std::string>& names);
    // Whether anything has that name (a link that leads nowhere too).
    virtual bool pathExists(const SystemPath& path);
    virtual int folderStampOf(const SystemPath& folder, FolderStamp& stamp);

    // Where an output path, taken from the current folder, would write
    // (output_place.h).
    virtual OutputPlace placeOfOutput(const SystemPath& path);
    // For an output whose name the system reports as taken when the output
    // is created: true when the name still opens no file, a link that leads
    // nowhere, which placeOfOutput could not place because the system hides
    // such links (Wine does); creating the file through it could write
    // anywhere. Never on POSIX, where placeOfOutput follows links itself.
    virtual bool isLinkToNothing(const SystemPath& path);

    // The command line and the environment (environment_posix.cpp,
    // environment_win32.cpp). The arguments after the program's name; on
    // Windows read from the system's command line by splitCommandLine
    // (command_line.h).
    virtual std::vector<std::string> programArguments(int argc, char** argv);
    // The value of an environment variable; false when it is not set.
    virtual bool environmentValue(const char* name, std::string& value);
    // The user's home folder on Linux: HOME, or the password file's entry
    // when HOME is unset or empty; empty when neither names one. Empty on
    // Windows, where no path is taken from it.
    virtual std::string homeFolder();
    // A folder value as the user meant it. On Linux a leading "~" or "~/"
    // stands for the home folder (HOME, or the password file's when HOME
    // is unset), also where no shell expands it: after "=", or in a
    // variable set with quotes. On Windows quotes are never part of a path:
    // the option's value holds none (programArguments takes every quote of
    // the command line as quoting, cmd's "...\DATA\" included) and is taken
    // as it is, and the environment's loses a pair of quotes around it (set
    // NAME="..." keeps them in the value).
    virtual std::string folderOfOption(const std::string& value);
    virtual std::string folderOfEnvironment(const std::string& value);
    // The folder of 32-bit programs on 64-bit Windows, where their
    // installers put them: on Windows the ProgramFiles(x86) known folder
    // (or, failing that, its environment variable), on Linux C:\Program
    // Files (x86), which a 64-bit Wine prefix holds. Empty when there is
    // none.
    virtual std::string programFilesX86();

    // Text at the platform's edges (encoding_posix.cpp, encoding_win32.cpp).
    // Whether the encoding of a list without a byte-order mark is told from
    // its lines (on Windows: UTF-8 or the ANSI code page). On POSIX it is
    // not: names are the file system's bytes as they stand.
    virtual bool guessesUnmarkedListEncoding();
    // A line of a list in the given encoding, made UTF-8 in place. Nothing
    // to do on POSIX.
    virtual void listTextToUtf8(apstring& text, ListEncoding encoding);
    // Writes UTF-8 text to standard output or standard error so that it
    // shows as the characters it holds (see the platforms' notes).
    virtual void showText(std::FILE* stream, const char* text, std::size_t size);

    // Standard input, lent (noFile when the program was started without
    // one), and whether standard input / output is a terminal (a console).
    virtual FileHandle standardInputHandle();
    virtual bool standardInputIsTerminal();
    virtual bool standardOutputIsTerminal();
    // Opens the null device on any standard handle the program was started
    // without, so that no file it opens takes that handle's place.
    virtual void guardStandardHandles();

protected:
    // Only an OwnedFile closes a file: what an open gave, once.
    friend class OwnedFile;
    virtual int closeFile(FileHandle file);
    // The file an open gave, owned, closed through this System.
    OwnedFile own(FileHandle file) { return OwnedFile(file, *this); }
    // What an open gives: the file, owned, when error is 0.
    Opened opened(int error, FileHandle file);

private:
    Terminal* terminal_ = nullptr;
};
