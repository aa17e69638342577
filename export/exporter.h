#pragma once
// The export of one INI file: the value of every "nickname = " line of
// <dataRoot><folder>\<name>.ini goes to <name>.txt in the current folder,
// one per line, in file order. A binary INI file goes through the
// converter first. Whether its output may be written, and how it is
// opened, the output guard answers (output_guard.h).

#include "export/output_guard.h"
#include "text/apstring.h"
#include "system/files.h"
#include "system/system_path.h"

class Messages;
class OwnedFile;
class PathMap;
class System;
class TextStream;
class TextWriter;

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
    // output that the guard refuses by its name is marked refused in job.
    bool refusedBeforeOpening(ExportJob& job);
    // Retries an input that was not there with its names looked up
    // ignoring case; says in job whether it opened, and why not.
    void retryInputIgnoringCase(ExportJob& job, TextStream& input);
    // Says why the input could not be opened.
    void reportUnopenedInput(ExportJob& job);
    // The output's open, as the guard makes it: the file opened, or none
    // when the output is to be created by its name or refused (then marked
    // refused in job).
    OwnedFile openOutput(ExportJob& job, const TextStream& input);
    // Reads the first four non-whitespace characters: true for a binary
    // file, which goes through the converter; the scan of a text file
    // starts behind them.
    static bool probe(TextStream& input);
    // For a binary input: an output opened as it is that is the
    // converter's text is refused, closed untouched.
    void refuseOutputThatIsConvertedText(ExportJob& job, TextWriter& output);
    // Empties an existing output opened as it was.
    void emptyOutput(ExportJob& job, TextWriter& output);
    // The converter's text in place of the binary file; false when it
    // cannot be read.
    bool convert(ExportJob& job, TextStream& input);
    void scan(ExportJob& job, TextStream& input, TextWriter& output);
    void closeAndClean(ExportJob& job, TextStream& input, TextWriter& output);
    bool finish(const ExportJob& job);

    // Says why the output is not to be written at all, and marks it so.
    static void refuseOutput(ExportJob& job, const char* refusal);

    SystemPath dataRoot_;
    PathMap& paths_;
    Messages& messages_;
    OutputGuard guard_;
    System& system_;
    int exportCount_ = 0;
    int failureCount_ = 0;
    int missingInputCount_ = 0;
};
