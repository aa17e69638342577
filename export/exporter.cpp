#include "export/exporter.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "export/binary_ini.h"
#include "export/nickname_scan.h"
#include "system/output_place.h"
#include "export/problems.h"
#include "streams/messages.h"
#include "system/path_map.h"
#include "system/system.h"
#include "system/test_hold.h"
#include "streams/textstream.h"

// The paths of one export and what became of it.
struct ExportJob {
    apstring folder;        // as listed or typed
    apstring name;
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
    Problems notes;  // what the user may not have meant; no failure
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

    const Probe probed = probe(input);
    const bool binary = probed.text == "BINI";
    if (binary) refuseOutputThatIsConvertedText(job, output);
    emptyOutput(job, output);
    if (job.created && !job.outputRefused) noteOutputWrittenBefore(job, output);
    if (binary) job.opened = convert(job, input);
    if (!job.outputRefused) {
        if (!binary) noteNicknameTakenByProbe(job, probed, input);
        scan(job, input, output);
    }
    closeAndClean(job, input, output);
    return finish(job);
}

ExportJob Exporter::jobFor(const apstring& folder, const apstring& name) const {
    ExportJob job;
    job.folder = folder;
    job.name = name;
    job.listedPath = folder + "\\" + name + ".ini";
    job.iniPath = job.inputPath = paths_.asWritten(dataRoot_, job.listedPath);
    job.outputName = name + ".txt";
    job.outputPath = paths_.map(job.outputName);
    job.shownName = name + ".ini";
    return job;
}

// Put out before the input is opened, at a terminal and in a log alike:
// an input that keeps the export waiting (a slow share, a FIFO) shows
// which one it is, and so does a log of a run ended there.
void Exporter::announce(const ExportJob& job) {
    messages_.say("Processing ");
    messages_.show(job.shownName);
    messages_.say("...");
    messages_.flush();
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
// folder may be the wrong one, unless a space or tab in a name is the
// likelier fault.
void Exporter::reportUnopenedInput(ExportJob& job) {
    std::string reason = errorText(job.openError);
    const bool missing = isMissingFile(job.openError);
    if (missing) ++missingInputCount_;
    // Not there, or no name at all: Windows takes no tab in a name.
    if (missing || !system_.pathExists(job.inputPath)) {
        const std::string stray = strayWhitespace(job);
        if (!stray.empty()) ++strayWhitespaceCount_;
        reason += stray;
    }
    job.problems.add("cannot open", job.inputPath, reason);
}

namespace {

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

const char* spaceOrTab(char c) { return c == ' ' ? "a space" : "a tab"; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// cmd's "echo Equipment weapons > filelist.txt" puts a space before the
// line end, and a second space after the folder starts the name with one:
// names the list spells so are rarely meant, and the file the user meant
// is likely there without it. A list line that starts with one leaves the
// folder empty (a typed folder never is), and its folder is then the
// name's first part.
std::string Exporter::strayWhitespace(const ExportJob& job) {
    const std::string_view folder = job.folder.view();
    const std::string_view name = job.name.view();
    std::string clauses;
    int count = 0;
    auto say = [&](const std::string& clause) {
        clauses += "; " + clause;
        ++count;
    };
    if (folder.empty() && !name.empty()) say("the folder is empty: the list line starts with a space or tab");
    if (!folder.empty() && isSpaceOrTab(folder.front())) say(std::string("the folder starts with ") + spaceOrTab(folder.front()));
    if (!folder.empty() && isSpaceOrTab(folder.back())) say(std::string("the folder ends in ") + spaceOrTab(folder.back()));
    if (!name.empty() && isSpaceOrTab(name.front()))
        say(std::string("the name starts with ") + spaceOrTab(name.front()) +
            " (a folder and a name are split at the first space or tab alone)");
    if (!name.empty() && name.back() == ' ')
        say("the name ends in a space (cmd's \"echo ... > file\" puts one before the line end)");
    if (!name.empty() && name.back() == '\t') say("the name ends in a tab");
    if (count == 0) return {};

    std::string_view meantFolder = trimmed(folder);
    std::string_view meantName = trimmed(name);
    if (folder.empty()) {
        const std::size_t at = meantName.find_first_of(" \t");
        if (at == std::string_view::npos) return clauses + ": take it out, if not meant";
        meantFolder = meantName.substr(0, at);
        meantName = trimmed(meantName.substr(at + 1));
    }
    apstring meant;
    meant.appendChars(meantFolder);
    meant.append('\\');
    meant.appendChars(meantName);
    meant = meant + ".ini";
    const char* const it = count == 1 ? "it" : "them";
    if (meant == job.listedPath || !system_.pathExists(paths_.below(dataRoot_, meant).path))
        return clauses + ": take " + it + " out, if not meant";
    return clauses + "; \"" + std::string(meant.view()) + "\" is there: take " + it + " out";
}

// The same file exported again (listed twice, or listed and typed) loses
// nothing: the same listing, the same path found, or two paths to one file.
bool Exporter::sameFile(const Writer& earlier, const ExportJob& job) {
    if (earlier.listedPath == job.listedPath || earlier.iniPath == job.iniPath) return true;
    FileId before;
    FileId now;
    return system_.identityOfPath(earlier.iniPath, before) == 0 && system_.identityOfPath(job.iniPath, now) == 0 &&
           before == now;
}

// Only an output that was there already can be one an earlier export
// wrote; one made new is known by its identity from then on.
void Exporter::noteOutputWrittenBefore(ExportJob& job, const TextWriter& output) {
    FileId id = job.existingOutput.id;
    if (!job.openedAsItIs && system_.identityOf(output.file(), id) != 0) return;
    const auto [at, isNew] = written_.try_emplace({id.volume, id.index}, Writer{job.listedPath, job.iniPath});
    if (isNew || sameFile(at->second, job)) return;
    job.notes.add("\"" + std::string(job.outputName.view()) + "\" held the nicknames of \"" +
                  std::string(at->second.listedPath.view()) + "\", listed before, and now holds those of \"" +
                  std::string(job.listedPath.view()) +
                  "\": the later export replaces the earlier; to keep both, export them in runs of their own");
    at->second = {job.listedPath, job.iniPath};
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

Exporter::Probe Exporter::probe(TextStream& input) {
    Probe probe;
    char c;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && input.get(c)) {
            input.putBack();
            if (isWhitespace(c)) probe.whole = false;
        }
        if (input.getSkippingWhitespace(c)) probe.text.append(c);
    }
    return probe;
}

// The rest of the line the probe took "nick" from, as the stream holds it
// (the probe read it in with the first block).
void Exporter::noteNicknameTakenByProbe(ExportJob& job, const Probe& probed, TextStream& input) {
    constexpr std::string_view rest = "name = ";
    const char* begin;
    const char* end;
    if (!probed.whole || probed.text != "nick" || !input.nextRun(begin, end)) return;
    input.giveBack(begin);
    const std::string_view line(begin, static_cast<std::size_t>(end - begin));
    if (!line.starts_with(rest)) return;
    const void* lineFeed = std::memchr(begin, '\n', line.size());
    const char* const valueEnd = lineFeed ? TextStream::textEnd(begin, static_cast<const char*>(lineFeed)) : end;
    const std::string value(begin + rest.size(), valueEnd);
    job.notes.add("the first line of \"" + std::string(job.inputPath.shown().view()) + "\" is \"nickname = " +
                  value + "\", but its first four characters are read to tell a binary file and are not "
                  "scanned: \"" + value + "\" is not exported; put a section header or a comment line before it");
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
    holdForTest("scan");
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
    if (converted.missingText != 0) reportMissingConvertedText(job, *converted.path, converted.missingText);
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

// Wine matches names ignoring case: a converter run through it writes
// into a file whose name differs in case only, when there is one. That
// file is not the converter's to us (it may be anything), and is neither
// read nor removed; but it is named, since it is why the text is missing.
void Exporter::reportMissingConvertedText(ExportJob& job, const SystemPath& textPath, int error) {
    std::string reason = errorText(error);
    if (isMissingFile(error)) {
        const SystemPath variant = paths_.below(dataRoot_, job.listedPath + ".txt", PathMap::Reading::afresh).path;
        if (variant != textPath && system_.pathExists(variant))
            reason += "; \"" + std::string(variant.shown().view()) +
                      "\", whose name differs in case only, is there and is not read: a converter run through "
                      "Wine writes into it; remove or rename it";
    }
    job.problems.add("cannot open the converted text", textPath, reason);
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
    job.notes.print(messages_);
    ++exportCount_;
    if (job.problems.any()) ++failureCount_;
    return !job.problems.any();
}

void Exporter::refuseOutput(ExportJob& job, const char* refusal) {
    job.problems.add("will not write", job.outputName, refusal);
    job.outputRefused = true;
}
