#include "export/exporter.h"

#include "export/binary_ini.h"
#include "export/nickname_scan.h"
#include "export/output_place.h"
#include "export/problems.h"
#include "text/console_output.h"
#include "text/path_map.h"
#include "text/system.h"
#include "text/textstream.h"

namespace {

constexpr char outsideRefusal[] = "it is outside the current folder";

const char* refusalOfPlace(const SystemPath& outputPath) {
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

// Whether path names the file id, by whatever name or link.
bool pathIs(System& system, const SystemPath& path, const FileId& id) {
    FileId named;
    return system.identityOfPath(path, named) == 0 && named == id;
}

}  // namespace

// Standard input stays the same file for the whole run: its identity is
// taken once.
ProtectedFiles::ProtectedFiles(System& system) : system_(system) {
    FileId standardInput;
    if (standardInputHandle() != noFile && system_.identityOf(standardInputHandle(), standardInput) == 0)
        opened_.push_back(standardInput);
}

void ProtectedFiles::add(const TextStream& stream, const SystemPath& name) {
    FileId id;
    if (stream.identity(id) == 0) opened_.push_back(id);
    names_.push_back(name);
}

bool ProtectedFiles::hold(const FileId& file) const {
    for (const FileId& id : opened_)
        if (id == file) return true;
    for (const SystemPath& name : names_)
        if (pathIs(system_, name, file)) return true;
    return false;
}

Exporter::Exporter(const SystemPath& dataRoot, PathMap& paths, ConsoleOutput& console,
                   const ProtectedFiles& protectedFiles, System& system)
    : dataRoot_(dataRoot), paths_(paths), console_(console), protectedFiles_(protectedFiles), system_(system) {}

bool Exporter::exportFile(const apstring& folder, const apstring& name) {
    ExportJob job = jobFor(folder, name);
    announce(job);
    if (refusedBeforeOpening(job)) return finish(job);

    TextStream input(job.inputPath, system_);
    openInput(job, input);
    FileHandle newFile = noFile;
    if (!createOutput(job, input, newFile)) return finish(job);
    if (!job.opened) job.problems.add("cannot open", job.inputPath, errorText(job.openError));
    TextWriter output = newFile != noFile ? TextWriter(newFile, system_) : TextWriter(job.outputPath, system_);
    job.created = output.error() == 0;
    if (!job.created) job.problems.add("cannot create", job.outputName, errorText(output.error()));

    probe(job, input);
    scan(job, input, output);
    closeAndClean(job, input, output);
    return finish(job);
}

ExportJob Exporter::jobFor(const apstring& folder, const apstring& name) const {
    ExportJob job;
    job.below = folder + "\\" + name + ".ini";
    job.iniPath = job.inputPath = paths_.asWritten(dataRoot_, job.below);
    job.outputName = name + ".txt";
    job.outputPath = paths_.map(job.outputName);
    job.shownName = name + ".ini";
    return job;
}

// At a terminal the file being worked on shows while it is read.
void Exporter::announce(const ExportJob& job) {
    console_.say("Processing ");
    console_.show(job.shownName);
    console_.say("...");
    console_.flushAtTerminal();
}

// Refused before anything is opened, created or emptied. An input that
// names a device would read the console or a port.
bool Exporter::refusedBeforeOpening(ExportJob& job) {
    if (namesDevice(job.inputPath)) job.problems.add("will not read", job.inputPath, "it names a device");
    if (const char* refusal = refusalOfPlace(job.outputPath))
        job.problems.add("will not write", job.outputName, refusal);
    return job.problems.any();
}

// The names as written first: they are what the game's own lists hold,
// and an exact match wins anyway. Only when they name nothing are they
// looked up as the system of the game would (ignoring case on Linux).
void Exporter::openInput(ExportJob& job, TextStream& input) {
    int unreadFolder = 0;  // a folder on the way that could not be looked into
    if (input.failed() && isMissingFile(input.error())) {
        if (const SystemPath found = paths_.below(dataRoot_, job.below, &unreadFolder); found != job.inputPath) {
            job.iniPath = job.inputPath = found;
            input.reopen(found);
        }
    }
    job.opened = !input.failed();
    // Not found because a folder could not be read: that is the reason.
    job.openError = isMissingFile(input.error()) && unreadFolder != 0 ? unreadFolder : input.error();
}

// The output is created (or emptied) before anything of the input is
// known, whether or not the input could be opened. A file made new cannot
// be one the run reads; one that exists is looked at first. output is the
// file made new, or noFile when an existing one is to be emptied.
bool Exporter::createOutput(ExportJob& job, const TextStream& input, FileHandle& output) {
    output = noFile;
    const int newError = system_.createNewFile(job.outputPath, output);
    if (!isExistingFile(newError)) return true;
    if (takenByLinkToNothing(job.outputPath)) {
        job.problems.add("will not write", job.outputName, outsideRefusal);
        return false;
    }
    if (outputIsRead(job, input)) {
        job.problems.add("will not write", job.outputName, readRefusal);
        return false;
    }
    return true;
}

void Exporter::probe(ExportJob& job, TextStream& input) {
    apstring probe;
    char c;
    for (int i = 0; i < 4; ++i)
        if (input.getSkippingWhitespace(c)) probe.append(c);
    if (probe == "BINI") job.opened = convert(job, input);
}

void Exporter::scan(ExportJob& job, TextStream& input, TextWriter& output) {
    scanNicknames(input, output);
    if (job.opened && input.error() != 0) job.problems.add("cannot read", job.inputPath, errorText(input.error()));
}

// Whether the existing output is a file this export or the run reads: a
// protected file, the input, or the input's converted text. Told by
// identity, so that no other name or link for them slips through. The
// converted text is looked for where the converter will write it, and the
// text it writes is checked again once it is open.
bool Exporter::outputIsRead(const ExportJob& job, const TextStream& input) const {
    FileId output;
    if (system_.identityOfPath(job.outputPath, output) != 0) return false;  // not there: nothing to lose
    return protectedFiles_.hold(output) || isOpenIn(input, output) || pathIs(system_, convertedTextPath(job.inputPath), output);
}

// The converter's text in place of the binary file; false when it cannot
// be read.
bool Exporter::convert(ExportJob& job, TextStream& input) {
    const bool opened = convertBinaryIni(input, job.inputPath, job.problems, console_, system_);
    // Only a link could make the converter's new file the output.
    FileId outputId;
    if (opened && system_.identityOfPath(job.outputPath, outputId) == 0 && isOpenIn(input, outputId)) {
        job.problems.add("will not write", job.outputName, readRefusal);
        input.close();
    }
    return opened;
}

// A converted text file is ours to remove once it has been read.
void Exporter::closeAndClean(ExportJob& job, TextStream& input, TextWriter& output) {
    input.close();
    if (const int error = output.close(); error != 0 && job.created)
        job.problems.add("cannot write", job.outputName, errorText(error));
    if (job.inputPath != job.iniPath) system_.removeFile(job.inputPath);
}

// Ends the console line of the export and reports what went wrong in it.
bool Exporter::finish(const ExportJob& job) {
    console_.say("Done!\n");
    console_.flush();
    job.problems.print(console_);
    ++exportCount_;
    if (job.problems.any()) ++failureCount_;
    return !job.problems.any();
}
