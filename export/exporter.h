#pragma once
// The export of one INI file: the value of every "nickname = " line of
// <dataRoot><folder>\<name>.ini goes to <name>.txt in the current folder,
// one per line, in file order. A binary INI file goes through the
// converter first. Whether its output may be written, and how it is
// opened, the output guard answers (output_guard.h).

#include <cstdint>
#include <map>
#include <utility>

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
    // that the DATA folder is not the game's. Not when a folder or name
    // with a space or tab at an end was among them: that is the likelier
    // reason, and each such export says so.
    bool everyInputMissing() const {
        return exportCount_ > 0 && missingInputCount_ == exportCount_ && strayWhitespaceCount_ == 0;
    }

private:
    // The steps of exportFile, in their order.
    ExportJob jobFor(const apstring& folder, const apstring& name) const;
    void announce(const ExportJob& job);
    // True when the input names a device: the export goes no further.
    static bool refuseInputThatNamesDevice(ExportJob& job);
    // Refuses an output whose name may lead where no export writes.
    void refuseOutputByItsPlace(ExportJob& job);
    // Retries an input that was not there with its names looked up
    // ignoring case; says in job whether it opened, and why not.
    void retryInputIgnoringCase(ExportJob& job, TextStream& input);
    // Says why the input could not be opened.
    void reportUnopenedInput(ExportJob& job);
    // The output's open, as the guard makes it: the file opened, or none
    // when the output is to be created by its name or is refused.
    OwnedFile openOutput(ExportJob& job, const TextStream& input);
    // The writer of the output, made of file or created by its name; then
    // whether that made it opened, or failed its create.
    TextWriter writerOfOutput(const ExportJob& job, OwnedFile file);
    static void noteOutputCreated(ExportJob& job, const TextWriter& output);
    // The first four non-whitespace characters, which tell a binary file
    // (it goes through the converter); the scan of a text file starts
    // behind them. Whole: no whitespace stood between them.
    struct Probe {
        apstring text;
        bool whole = true;
    };
    static Probe probe(TextStream& input);
    // A first line "nickname = <value>" lost its first four characters to
    // the probe, and with them its nickname: said in a note.
    static void noteNicknameTakenByProbe(ExportJob& job, const Probe& probed, TextStream& input);
    // A space or tab at an end of the folder or name of a missing input,
    // and whether the name without it is there: the clauses that say so
    // for the input's problem line, empty when there is none.
    std::string strayWhitespace(const ExportJob& job);
    // Notes an output that an earlier export of the run wrote for another
    // file, which this one replaces, and keeps this one's for the exports
    // after it.
    void noteOutputWrittenBefore(ExportJob& job, const TextWriter& output);
    // A converted text that is not there: said, with a name of it in
    // another case that is there.
    void reportMissingConvertedText(ExportJob& job, const SystemPath& textPath, int error);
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
    // Says what of the output failed (its create, its write) and why, and
    // marks it so.
    static void failOutput(ExportJob& job, const char* what, int error);

    SystemPath dataRoot_;
    PathMap& paths_;
    Messages& messages_;
    OutputGuard guard_;
    System& system_;
    int exportCount_ = 0;
    int failureCount_ = 0;
    int missingInputCount_ = 0;
    int strayWhitespaceCount_ = 0;
    // The outputs written in this run, by identity, each with the file
    // whose nicknames it holds, as listed and as found.
    struct Source {
        apstring listedPath;
        SystemPath iniPath;
    };
    std::map<std::pair<std::uint64_t, std::uint64_t>, Source> written_;
    bool sameFile(const Source& earlier, const ExportJob& job);
};
