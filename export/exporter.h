#pragma once
// The export of one INI file: the value of every "nickname = " line of
// <dataRoot><folder>\<name>.ini goes to <name>.txt in the current folder,
// one per line, in file order. A binary INI file goes through the
// converter first.

#include <vector>

#include "text/apstring.h"
#include "system/files.h"
#include "system/system_path.h"

class Messages;
class OwnedFile;
class PathMap;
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
    // Standard input, when it is a file, is protected from the start.
    explicit ProtectedFiles(System& system);
    void add(const TextStream& stream, const SystemPath& name);
    // Whether file, opened by the name openedAs in the current folder
    // without following a link, is one of them. A file with one name is
    // not what another name, which is no link, leads to: where the names
    // are told apart without looking, that look is spared. file.links is
    // 0 when the count is not known.
    bool hold(const FileStatus& file, const SystemPath& openedAs) const;

private:
    // A protected name, and whether it was a link when the run began (a
    // link's target may be saved again under a name of its own).
    struct Name {
        SystemPath path;
        bool mayBeLink;
    };
    System& system_;
    std::vector<FileId> opened_;
    std::vector<Name> names_;
};

struct ExportJob;  // the paths of one export and what became of it

class Exporter {
public:
    // dataRoot is the game's DATA folder as the system finds it; the names
    // below it are matched as paths.below() matches them. Files are opened,
    // read, written, closed and removed, and the converter run, through
    // system.
    Exporter(const SystemPath& dataRoot, PathMap& paths, Messages& messages,
             const ProtectedFiles& protectedFiles, System& system);

    // Exports one file. The console shows "Processing <name>.ini..." and
    // "Done!"; problems follow as lines of their own, and the result is
    // false when there were any. An output that would land outside the
    // current folder, on a device, or on a file the run is reading is
    // refused before anything is emptied: nothing is written to it, while
    // the input is opened, probed and converted as for an output that
    // cannot be created.
    bool exportFile(const apstring& folder, const apstring& name);

    // How many exports ran, and how many of them had problems.
    int exportCount() const { return exportCount_; }
    int failureCount() const { return failureCount_; }
    // Whether exports ran and the input of every one was not there: a sign
    // that the DATA folder is not the game's.
    bool everyInputMissing() const { return exportCount_ > 0 && missingInputCount_ == exportCount_; }

private:
    // The steps of exportFile, in their order.
    ExportJob jobFor(const apstring& folder, const apstring& name) const;
    void announce(const ExportJob& job);
    // True when the input names a device: the export goes no further. An
    // output that its name places where no export writes is marked
    // refused in job.
    bool refusedBeforeOpening(ExportJob& job);
    // Opens the input, retrying a missing one with its names looked up
    // ignoring case; says in job whether it opened, and why not.
    void openInput(ExportJob& job, TextStream& input);
    // Says why the input could not be opened.
    void reportUnopenedInput(ExportJob& job);
    // Opens the output, creating it or taking an existing one as it is;
    // false when it is refused.
    bool createOutput(ExportJob& job, const TextStream& input, OwnedFile& output);
    // Reads the first four non-whitespace characters: true for a binary
    // file, which goes through the converter; the scan of a text file
    // starts behind them.
    static bool probe(TextStream& input);
    // Whether the existing output is the converter's text (a link makes
    // them one file): it is then refused, closed untouched.
    bool convertedTextIsOutput(const ExportJob& job) const;
    void refuseOpenedOutput(ExportJob& job, TextWriter& output);
    // Empties an existing output opened as it was.
    void emptyOutput(ExportJob& job, TextWriter& output);
    // The converter's text in place of the binary file; false when it
    // cannot be read.
    bool convert(ExportJob& job, TextStream& input);
    void scan(ExportJob& job, TextStream& input, TextWriter& output);
    void closeAndClean(ExportJob& job, TextStream& input, TextWriter& output);
    bool finish(const ExportJob& job);

    bool openedOutputMayBeWritten(ExportJob& job, const TextStream& input, OwnedFile& output);
    bool outputMayBeWrittenByName(ExportJob& job, const TextStream& input);
    bool outputIsRead(const ExportJob& job, const TextStream& input) const;

    SystemPath dataRoot_;
    PathMap& paths_;
    Messages& messages_;
    const ProtectedFiles& protectedFiles_;
    System& system_;
    int exportCount_ = 0;
    int failureCount_ = 0;
    int missingInputCount_ = 0;
};
