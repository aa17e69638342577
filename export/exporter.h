#pragma once
// The export of one INI file: the value of every "nickname = " line of
// <dataRoot><folder>\<name>.ini goes to <name>.txt in the current folder,
// one per line, in file order. A binary INI file goes through the
// converter first.

#include <vector>

#include "text/apstring.h"
#include "text/files.h"

class ConsoleOutput;
class Problems;
class System;
class TextStream;
class TextWriter;

// The files the run reads for its whole length, which no export may write
// over: each by the identity of the file opened and by its name, since a
// name may come to stand for another file meanwhile (an editor saves by
// writing a new file and renaming it over the old); and standard input,
// when it is a file.
class ProtectedFiles {
public:
    void add(const TextStream& stream, const apstring& name);
    bool hold(const FileId& file) const;

private:
    std::vector<FileId> opened_;
    std::vector<apstring> names_;
};

class Exporter {
public:
    // dataRoot is the game's DATA folder, ending in a separator; the names
    // below it are matched as pathBelow matches them. Files are opened,
    // read, written, closed and removed, and the converter run, through
    // system.
    Exporter(const apstring& dataRoot, ConsoleOutput& console, const ProtectedFiles& protectedFiles,
             System& system);

    // Exports one file. The console shows "Processing <name>.ini..." and
    // "Done!"; problems follow as lines of their own, and the result is
    // false when there were any. An output that would land outside the
    // current folder, on a device, or on a file the run is reading is
    // refused before anything is emptied.
    bool exportFile(const apstring& folder, const apstring& name);

    // How many exports ran, and how many of them had problems.
    int exportCount() const { return exportCount_; }
    int failureCount() const { return failureCount_; }

private:
    struct Job;

    void announce(const Job& job);
    bool refusedBeforeOpening(Job& job);
    bool outputIsRead(const Job& job, const TextStream& input) const;
    bool convert(Job& job, TextStream& input);
    void closeAndClean(Job& job, TextStream& input, TextWriter& output);
    bool finish(const Job& job);

    apstring dataRoot_;
    ConsoleOutput& console_;
    const ProtectedFiles& protectedFiles_;
    System& system_;
    int exportCount_ = 0;
    int failureCount_ = 0;
};
