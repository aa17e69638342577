#include "export/exporter.h"

#include <utility>

#include "export/binary_ini.h"
#include "export/nickname_scan.h"
#include "export/output_place.h"
#include "export/problems.h"
#include "streams/messages.h"
#include "system/path_map.h"
#include "system/system.h"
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

namespace {

constexpr char outsideRefusal[] = "it is outside the current folder";
constexpr char notRegularRefusal[] = "it is not a regular file";

const char* refusalOfPlace(const SystemPath& outputPath) {
    switch (placeOfOutput(outputPath)) {
    case OutputPlace::outside: return outsideRefusal;
    case OutputPlace::device: return "it names a device";
    case OutputPlace::notRegular: return notRegularRefusal;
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
    names_.push_back({name, system_.mayBeLink(name)});
}

bool ProtectedFiles::hold(const FileStatus& file, const SystemPath& openedAs) const {
    for (const FileId& id : opened_)
        if (id == file.id) return true;
    for (const Name& name : names_) {
        if (file.links == 1 && !name.mayBeLink && namesToldApartByName(name.path, openedAs)) continue;
        if (pathIs(system_, name.path, file.id)) return true;
    }
    return false;
}

Exporter::Exporter(const SystemPath& dataRoot, PathMap& paths, Messages& messages,
                   const ProtectedFiles& protectedFiles, System& system)
    : dataRoot_(dataRoot), paths_(paths), messages_(messages), protectedFiles_(protectedFiles), system_(system) {}

// A refused output refuses only the writing: the input is opened, probed
// and converted all the same, as for an output that cannot be created, so
// that the console shows the converter's run either way.
bool Exporter::exportFile(const apstring& folder, const apstring& name) {
    ExportJob job = jobFor(folder, name);
    announce(job);
    if (refusedBeforeOpening(job)) return finish(job);

    TextStream input(job.inputPath, system_);
    openInput(job, input);
    OwnedFile outputFile;
    if (!job.outputRefused) job.outputRefused = !createOutput(job, input, outputFile);
    if (!job.opened) reportUnopenedInput(job);
    TextWriter output = job.outputRefused ? TextWriter(OwnedFile(), system_)  // writes nothing, closes nothing
                        : outputFile.isOpen() ? TextWriter(std::move(outputFile), system_)
                                              : TextWriter(job.outputPath, system_);
    job.created = !job.outputRefused && output.error() == 0;
    if (!job.outputRefused && !job.created) job.problems.add("cannot create", job.outputName, errorText(output.error()));

    const bool binary = probe(input);
    if (binary && convertedTextIsOutput(job)) refuseOpenedOutput(job, output);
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
    if (openTellsPlace(job.outputPath)) return inputRefused;
    if (const char* refusal = refusalOfPlace(job.outputPath)) {
        job.problems.add("will not write", job.outputName, refusal);
        job.outputRefused = true;
    }
    return inputRefused;
}

// The names as written first: they are what the game's own lists hold,
// and an exact match wins anyway. Only when they name nothing are they
// looked up as the system of the game would (ignoring case on Linux).
void Exporter::openInput(ExportJob& job, TextStream& input) {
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

// The output is opened before anything of the input is known, whether or
// not the input could be opened. A file made new cannot be one the run
// reads. One that exists is opened as it is and told by what it is once
// open; it is emptied only after the probe, once the converter is known
// not to write into it. output is the file opened, or none when the
// output is to be created by its name.
bool Exporter::createOutput(ExportJob& job, const TextStream& input, OwnedFile& output) {
    const int existingError = system_.openExistingForWriting(job.outputPath, output);
    if (existingError == 0) return openedOutputMayBeWritten(job, input, output);
    if (isMissingFile(existingError) && !isExistingFile(system_.createNewFile(job.outputPath, output)))
        return true;  // made new, or creating it by name says why not
    return outputMayBeWrittenByName(job, input);
}

// No regular file, or a file the run reads, is refused untouched.
bool Exporter::openedOutputMayBeWritten(ExportJob& job, const TextStream& input, OwnedFile& output) {
    FileStatus status;
    if (system_.statusOf(output.get(), status) != 0) {
        output.close();
        return outputMayBeWrittenByName(job, input);
    }
    const char* refusal = nullptr;
    if (!status.regular) refusal = notRegularRefusal;
    else if (protectedFiles_.hold(status, job.outputPath) || isOpenIn(input, status.id)) refusal = readRefusal;
    if (refusal != nullptr) {
        output.close();
        job.problems.add("will not write", job.outputName, refusal);
        return false;
    }
    job.openedAsItIs = true;
    job.existingOutput = status;
    return true;
}

// An output the open could not take as it was: a link (which POSIX opens
// only by following it), a link that leads nowhere (which Wine shows as a
// taken name that opens nothing), or a name that is no regular file. It is
// placed and checked where its name leads, and created by that name.
bool Exporter::outputMayBeWrittenByName(ExportJob& job, const TextStream& input) {
    const char* refusal = openTellsPlace(job.outputPath) ? refusalOfPlace(job.outputPath) : nullptr;
    if (refusal == nullptr && isLinkToNothing(job.outputPath)) refusal = outsideRefusal;
    if (refusal == nullptr && outputIsRead(job, input)) refusal = readRefusal;
    if (refusal == nullptr) return true;
    job.problems.add("will not write", job.outputName, refusal);
    return false;
}

bool Exporter::probe(TextStream& input) {
    apstring probe;
    char c;
    for (int i = 0; i < 4; ++i)
        if (input.getSkippingWhitespace(c)) probe.append(c);
    return probe == "BINI";
}

// The converter's text is looked for where it will write it. An output
// created by its name was checked for it then; one made new is no file the
// converter could write yet, and the check after converting finds a link
// made to it.
bool Exporter::convertedTextIsOutput(const ExportJob& job) const {
    return job.openedAsItIs && pathIs(system_, convertedTextPath(job.inputPath), job.existingOutput.id);
}

// Closed as it was, unwritten: an old converted text is removed before the
// converter runs, so the converter writes a new file and never this one.
void Exporter::refuseOpenedOutput(ExportJob& job, TextWriter& output) {
    output.close();
    job.problems.add("will not write", job.outputName, readRefusal);
    job.outputRefused = true;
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
    scanNicknames(input, output);
    if (job.opened && input.error() != 0) job.problems.add("cannot read", job.inputPath, errorText(input.error()));
}

// Whether the existing output is a file this export or the run reads: a
// protected file, the input, or the input's converted text. Told by
// identity, so that no other name or link for them slips through. The
// converted text is looked for where the converter will write it, and the
// text it writes is checked again once it is open.
bool Exporter::outputIsRead(const ExportJob& job, const TextStream& input) const {
    FileStatus output;  // how many names lead to it is not known
    if (system_.identityOfPath(job.outputPath, output.id) != 0) return false;  // not there: nothing to lose
    return protectedFiles_.hold(output, job.outputPath) || isOpenIn(input, output.id) ||
           pathIs(system_, convertedTextPath(job.inputPath), output.id);
}

bool Exporter::convert(ExportJob& job, TextStream& input) {
    const ConvertedText converted = convertBinaryIni(input, job.inputPath, job.problems, messages_, system_);
    if (converted.path) job.inputPath = *converted.path;
    const bool opened = converted.opened;
    // Only a link could make the converter's new file the output; a refused
    // output is not written anyway.
    FileId outputId;
    if (opened && !job.outputRefused && system_.identityOfPath(job.outputPath, outputId) == 0 &&
        isOpenIn(input, outputId)) {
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
    messages_.say("Done!\n");
    messages_.flush();
    job.problems.print(messages_);
    ++exportCount_;
    if (job.problems.any()) ++failureCount_;
    return !job.problems.any();
}
