#include "export/exporter.h"

#include <utility>

#include "export/binary_ini.h"
#include "export/nickname_scan.h"
#include "export/output_place.h"
#include "export/problems.h"
#include "streams/messages.h"
#include "system/path_map.h"
#include "system/system.h"
#include "system/test_points.h"
#include "streams/textstream.h"

// The paths of one export and what became of it.
struct ExportJob {
    apstring listedPath;    // <folder>\<name>.ini, below the DATA folder, as the list spells it
    SystemPath iniPath;     // the INI file, as the system finds it
    SystemPath inputPath;   // what is read: the INI file, or its converted text
    apstring outputName;    // <name>.txt in the current folder, as messages show it
    SystemPath outputPath;  // the same, as the system takes it
    apstring shownName;     // <name>.ini, as the console shows it
    bool opened = false;    // the input could be opened (and, if binary, converted)
    int openError = 0;      // why not
    bool created = false;   // the output could be created
    bool outputRefused = false;  // the output is not to be written at all
    bool openedAsItIs = false;  // the output existed and was opened without being emptied yet
    FileStatus existingOutput;  // what it was then
    Problems problems;
};

Exporter::Exporter(const SystemPath& dataRoot, PathMap& paths, Messages& messages,
                   const ProtectedFiles& protectedFiles, System& system)
    : dataRoot_(dataRoot), paths_(paths), messages_(messages), guard_(protectedFiles, system), system_(system) {}

// A refused output refuses only the writing: the input is opened, probed
// and converted all the same, as for an output that cannot be created, so
// that the console shows the converter's run either way.
bool Exporter::exportFile(const apstring& folder, const apstring& name) {
    ExportJob job = jobFor(folder, name);
    announce(job);
    if (refusedBeforeOpening(job)) return finish(job);

    TextStream input(job.inputPath, system_);
    retryInputIgnoringCase(job, input);
    OwnedFile outputFile;
    if (!job.outputRefused) outputFile = openOutput(job, input);
    if (!job.opened) reportUnopenedInput(job);
    TextWriter output = job.outputRefused ? TextWriter(OwnedFile(), system_)  // writes nothing, closes nothing
                        : outputFile.isOpen() ? TextWriter(std::move(outputFile), system_)
                                              : TextWriter(job.outputPath, system_);
    job.created = !job.outputRefused && output.error() == 0;
    if (!job.outputRefused && !job.created) job.problems.add("cannot create", job.outputName, errorText(output.error()));

    const bool binary = probe(input);
    if (binary) refuseOutputThatIsConvertedText(job, output);
    emptyOutput(job, output);
    if (binary) job.opened = convert(job, input);
    if (!job.outputRefused) scan(job, input, output);
    closeAndClean(job, input, output);
    return finish(job);
}

ExportJob Exporter::jobFor(const apstring& folder, const apstring& name) const {
    ExportJob job;
    job.listedPath = folder + "\\" + name + ".ini";
    job.iniPath = job.inputPath = paths_.asWritten(dataRoot_, job.listedPath);
    job.outputName = name + ".txt";
    job.outputPath = paths_.map(job.outputName);
    job.shownName = name + ".ini";
    return job;
}

// At a terminal the file being worked on shows while it is read.
void Exporter::announce(const ExportJob& job) {
    messages_.say("Processing ");
    messages_.show(job.shownName);
    messages_.say("...");
    messages_.flushAtTerminal();
}

// Refused before anything is opened, created or emptied: an input that
// names a device would read the console or a port, which ends the export
// here; an output placed by its name may lead where no export writes, which
// leaves out only its writing.
bool Exporter::refusedBeforeOpening(ExportJob& job) {
    const bool inputRefused = namesDevice(job.inputPath);
    if (inputRefused) job.problems.add("will not read", job.inputPath, "it names a device");
    if (const char* refusal = guard_.refusalBeforeOpening(job.outputPath)) refuseOutput(job, refusal);
    return inputRefused;
}

// The names as written first: they are what the game's own lists hold,
// and an exact match wins anyway. Only when they name nothing are they
// looked up as the system of the game would (ignoring case on Linux).
void Exporter::retryInputIgnoringCase(ExportJob& job, TextStream& input) {
    int unreadFolder = 0;  // a folder on the way that could not be looked into
    // A path found as a folder read earlier in the run spelled it that is
    // gone was renamed since: it is looked up once more, every folder read
    // afresh.
    for (const auto reading : {PathMap::Reading::kept, PathMap::Reading::afresh}) {
        if (!input.failed() || !isMissingFile(input.error())) break;
        const FoundPath found = paths_.below(dataRoot_, job.listedPath, reading);
        if (unreadFolder == 0) unreadFolder = found.unreadFolder;
        if (found.path == job.inputPath) break;
        job.iniPath = job.inputPath = found.path;
        input.reopen(found.path);
    }
    job.opened = !input.failed();
    // Not found because a folder could not be read: that is the reason.
    job.openError = isMissingFile(input.error()) && unreadFolder != 0 ? unreadFolder : input.error();
}

// An input that is not there is counted: when no listed file is, the DATA
// folder may be the wrong one.
void Exporter::reportUnopenedInput(ExportJob& job) {
    job.problems.add("cannot open", job.inputPath, errorText(job.openError));
    if (isMissingFile(job.openError)) ++missingInputCount_;
}

// Opened before anything of the input is known, whether or not the input
// could be opened (output_guard.cpp says how). One opened as it is is
// emptied only after the probe. The file opened, or none when the output
// is to be created by its name or refused (then marked refused in job).
OwnedFile Exporter::openOutput(ExportJob& job, const TextStream& input) {
    OutputOpening opening = guard_.open(job.outputPath, job.inputPath, input);
    if (opening.way == OutputOpening::Way::refused) refuseOutput(job, opening.refusal);
    if (opening.way == OutputOpening::Way::asItIs) {
        job.openedAsItIs = true;
        job.existingOutput = opening.existing;
    }
    return std::move(opening.file);
}

bool Exporter::probe(TextStream& input) {
    apstring probe;
    char c;
    for (int i = 0; i < 4; ++i)
        if (input.getSkippingWhitespace(c)) probe.append(c);
    return probe == "BINI";
}

// Closed as it was, unwritten: an old converted text is removed before the
// converter runs, so the converter writes a new file and never this one.
void Exporter::refuseOutputThatIsConvertedText(ExportJob& job, TextWriter& output) {
    if (!job.openedAsItIs) return;
    const char* refusal = guard_.refusalOfConvertedText(job.existingOutput.id, job.inputPath);
    if (refusal == nullptr) return;
    output.close();
    refuseOutput(job, refusal);
    job.openedAsItIs = false;
    job.created = false;
}

void Exporter::emptyOutput(ExportJob& job, TextWriter& output) {
    if (!job.openedAsItIs) return;
    if (const int error = output.empty(); error != 0) {
        job.created = false;
        job.problems.add("cannot create", job.outputName, errorText(error));
    }
}

void Exporter::scan(ExportJob& job, TextStream& input, TextWriter& output) {
    atTestPoint("scan");
    scanNicknames(input, output);
    if (job.opened && input.error() != 0) job.problems.add("cannot read", job.inputPath, errorText(input.error()));
}

// The converted text lasts no longer than the converter's family: once
// it has been opened (and told from the output), it is removed, and the
// scan reads it through the file still open (on Windows, opened to allow
// that, it goes when closed). However the run ends from then on, nothing is
// left; until then the text is removed by the code that ends the run.
bool Exporter::convert(ExportJob& job, TextStream& input) {
    const TextRemovedAtEnd removedAtEnd(convertedTextPath(job.inputPath));
    const ConvertedText converted = convertBinaryIni(input, job.inputPath, job.problems, messages_, system_);
    if (converted.path) job.inputPath = *converted.path;
    const bool opened = converted.opened;
    // A refused output is not written anyway. One that is the converted
    // text is not read: the scan finds the input closed.
    if (opened && !job.outputRefused)
        if (const char* refusal = guard_.refusalAfterConverting(job.outputPath, input)) {
            job.problems.add("will not write", job.outputName, refusal);
            input.close();
        }
    if (converted.path)
        if (const int error = system_.removeFile(*converted.path); error != 0 && !isMissingFile(error))
            job.problems.add("cannot remove the converted text", *converted.path, errorText(error));
    return opened;
}

void Exporter::closeAndClean(ExportJob& job, TextStream& input, TextWriter& output) {
    input.close();
    if (const int error = output.close(); error != 0 && job.created)
        job.problems.add("cannot write", job.outputName, errorText(error));
}

// Ends the console line of the export and reports what went wrong in it.
bool Exporter::finish(const ExportJob& job) {
    messages_.say("Done!\n");
    messages_.flush();
    job.problems.print(messages_);
    ++exportCount_;
    if (job.problems.any()) ++failureCount_;
    return !job.problems.any();
}

void Exporter::refuseOutput(ExportJob& job, const char* refusal) {
    job.problems.add("will not write", job.outputName, refusal);
    job.outputRefused = true;
}
