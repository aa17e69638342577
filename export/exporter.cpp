#include "export/exporter.h"

#include "export/binary_ini.h"
#include "export/nickname_scan.h"
#include "export/output_place.h"
#include "export/problems.h"
#include "text/console_output.h"
#include "text/textstream.h"

namespace {

constexpr char outsideRefusal[] = "it is outside the current folder";

const char* refusalOfPlace(const apstring& outputPath) {
    switch (placeOfOutput(outputPath)) {
    case OutputPlace::outside: return outsideRefusal;
    case OutputPlace::device: return "it names a device";
    case OutputPlace::notRegular: return "it is not a regular file";
    case OutputPlace::inside: break;
    }
    return nullptr;
}

constexpr char readRefusal[] = "the run is reading that file";

bool isOpenIn(const TextStream& stream, const FileId& id) {
    FileId open;
    return stream.identity(open) == 0 && open == id;
}

bool pathIs(const apstring& path, const FileId& id) {
    FileId named;
    return identityOfPath(path, named) == 0 && named == id;
}

}  // namespace

void ProtectedFiles::add(const TextStream& stream, const apstring& name) {
    FileId id;
    if (stream.identity(id) == 0) opened_.push_back(id);
    names_.push_back(name);
}

bool ProtectedFiles::hold(const FileId& file) const {
    for (const FileId& id : opened_)
        if (id == file) return true;
    for (const apstring& name : names_)
        if (pathIs(name, file)) return true;
    FileId standardInput;
    return standardInputHandle() != noFile && identityOf(standardInputHandle(), standardInput) == 0 &&
           standardInput == file;
}

// The paths of one export and what became of it.
struct Exporter::Job {
    apstring iniPath;     // the INI file, as the system finds it
    apstring inputPath;   // what is read: the INI file, or its converted text
    apstring outputPath;  // <name>.txt in the current folder
    apstring shownName;   // <name>.ini, as the console shows it
    bool created = false; // the output could be created
    Problems problems;
};

Exporter::Exporter(const apstring& dataRoot, ConsoleOutput& console, const ProtectedFiles& protectedFiles,
                   System& system)
    : dataRoot_(dataRoot), console_(console), protectedFiles_(protectedFiles), system_(system) {}

bool Exporter::exportFile(const apstring& folder, const apstring& name) {
    Job job;
    const apstring below = folder + "\\" + name + ".ini";
    job.iniPath = pathAsWritten(dataRoot_, below);
    job.inputPath = job.iniPath;
    job.outputPath = name + ".txt";
    job.shownName = name + ".ini";

    announce(job);
    if (refusedBeforeOpening(job)) return finish(job);

    // The names as written first: they are what the game's own lists hold,
    // and an exact match wins anyway. Only when they name nothing are they
    // looked up as the system of the game would (ignoring case on Linux).
    TextStream input(job.inputPath, TextStream::defaultBlockSize, system_);
    int unreadFolder = 0;  // a folder on the way that could not be looked into
    if (input.failed() && isMissingFile(input.error())) {
        if (const apstring found = pathBelow(dataRoot_, below, &unreadFolder); found != job.inputPath) {
            job.iniPath = job.inputPath = found;
            input.reopen(found);
        }
    }
    bool opened = !input.failed();
    // Not found because a folder could not be read: that is the reason.
    const int openError = isMissingFile(input.error()) && unreadFolder != 0 ? unreadFolder : input.error();

    // The output is created (or emptied) before anything of the input is
    // known, whether or not the input could be opened. A file made new
    // cannot be one the run reads; one that exists is looked at first.
    FileHandle newFile = noFile;
    const int newError = system_.createNewFile(job.outputPath, newFile);
    if (isExistingFile(newError) && takenByLinkToNothing(job.outputPath)) {
        job.problems.add("will not write", job.outputPath, outsideRefusal);
        return finish(job);
    }
    if (isExistingFile(newError) && outputIsRead(job, input)) {
        job.problems.add("will not write", job.outputPath, readRefusal);
        return finish(job);
    }
    if (!opened) job.problems.add("cannot open", job.inputPath, errorText(openError));
    TextWriter output = newError == 0 ? TextWriter(newFile, system_) : TextWriter(job.outputPath, system_);
    job.created = output.error() == 0;
    if (!job.created) job.problems.add("cannot create", job.outputPath, errorText(output.error()));

    // The first four non-whitespace characters tell a binary file. They are
    // consumed: a text file's scan starts right behind them.
    apstring probe;
    char c;
    for (int i = 0; i < 4; ++i)
        if (input.getSkippingWhitespace(c)) probe.append(c);
    if (probe == "BINI") opened = convert(job, input);

    scanNicknames(input, output);
    if (opened && input.error() != 0) job.problems.add("cannot read", job.inputPath, errorText(input.error()));
    closeAndClean(job, input, output);
    return finish(job);
}

// At a terminal the file being worked on shows while it is read.
void Exporter::announce(const Job& job) {
    console_.say("Processing ");
    console_.show(job.shownName);
    console_.say("...");
    console_.flushAtTerminal();
}

// Refused before anything is opened, created or emptied. An input that
// names a device would read the console or a port.
bool Exporter::refusedBeforeOpening(Job& job) {
    if (namesDevice(job.inputPath)) job.problems.add("will not read", job.inputPath, "it names a device");
    if (const char* refusal = refusalOfPlace(job.outputPath))
        job.problems.add("will not write", job.outputPath, refusal);
    return job.problems.any();
}

// Whether the existing output is a file this export or the run reads: a
// protected file, the input, or the input's converted text. Told by
// identity, so that no other name or link for them slips through. The
// converted text is looked for where the converter will write it, and the
// text it writes is checked again once it is open.
bool Exporter::outputIsRead(const Job& job, const TextStream& input) const {
    FileId output;
    if (identityOfPath(job.outputPath, output) != 0) return false;  // not there: nothing to lose
    return protectedFiles_.hold(output) || isOpenIn(input, output) || pathIs(job.inputPath + ".txt", output);
}

// The converter's text in place of the binary file; false when it cannot
// be read.
bool Exporter::convert(Job& job, TextStream& input) {
    const bool opened = convertBinaryIni(input, job.inputPath, job.problems, console_, system_);
    // Only a link could make the converter's new file the output.
    FileId outputId;
    if (opened && identityOfPath(job.outputPath, outputId) == 0 && isOpenIn(input, outputId)) {
        job.problems.add("will not write", job.outputPath, readRefusal);
        input.close();
    }
    return opened;
}

// A converted text file is ours to remove once it has been read.
void Exporter::closeAndClean(Job& job, TextStream& input, TextWriter& output) {
    input.close();
    if (const int error = output.close(); error != 0 && job.created)
        job.problems.add("cannot write", job.outputPath, errorText(error));
    if (job.inputPath != job.iniPath) system_.removeFile(job.inputPath);
}

// Ends the console line of the export and reports what went wrong in it.
bool Exporter::finish(const Job& job) {
    console_.say("Done!\n");
    console_.flush();
    job.problems.print(console_);
    ++exportCount_;
    if (job.problems.any()) ++failureCount_;
    return !job.problems.any();
}
