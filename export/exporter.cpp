#include "export/exporter.h"

#include <cstring>
#include <optional>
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
#include "system/test_points.h"
#include "streams/textstream.h"

// What became of an export's output, one state at a time: not opened
// yet, opened, refused, written, or failed. A refusal or failure keeps the
// reason its problem line gives. An output that failed may still be
// refused, when the converted text turns out to be it.
struct ExportOutput {
    enum class State { notOpened, opened, refused, written, failed };
    State state = State::notOpened;
    std::string reason;  // refused or failed: why
    // Opened as it was rather than made new: what it was then. Emptied
    // only after the probe, once the converter is known not to write into it.
    std::optional<FileStatus> existing;
};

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
    ExportOutput output;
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
    const bool inputRefused = refuseInputThatNamesDevice(job);
    refuseOutputByItsPlace(job);
    if (inputRefused) return finish(job);

    TextStream input(job.inputPath, system_);
    retryInputIgnoringCase(job, input);
    OwnedFile outputFile = openOutput(job, input);
    if (!job.opened) reportUnopenedInput(job);
    TextWriter output = writerOfOutput(job, std::move(outputFile));
    noteOutputCreated(job, output);

    const Probe probed = probe(input);
    const bool binary = probed.text == "BINI";
    if (binary) refuseOutputThatIsConvertedText(job, output);
    emptyOutput(job, output);
    if (job.output.state == ExportOutput::State::opened) noteOutputWrittenBefore(job, output);
    if (binary) job.opened = convert(job, input);
    if (job.output.state != ExportOutput::State::refused) {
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

// Refused before anything is opened: an input that names a device would
// read the console or a port, which ends the export here.
bool Exporter::refuseInputThatNamesDevice(ExportJob& job) {
    if (!namesDevice(job.inputPath)) return false;
    job.problems.add("will not read", job.inputPath, "it names a device");
    return true;
}

// Refused before anything is opened, created or emptied, the input's
// refusal or not: an output placed by its name may lead where no export
// writes, which leaves out only its writing.
void Exporter::refuseOutputByItsPlace(ExportJob& job) {
    if (const char* refusal = guard_.refusalBeforeOpening(job.outputPath)) refuseOutput(job, refusal);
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
            " (a folder and a name are split by the first whitespace character alone)");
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
bool Exporter::sameFile(const Source& earlier, const ExportJob& job) {
    if (earlier.listedPath == job.listedPath || earlier.iniPath == job.iniPath) return true;
    FileId before;
    FileId now;
    return system_.identityOfPath(earlier.iniPath, before) == 0 && system_.identityOfPath(job.iniPath, now) == 0 &&
           before == now;
}

// Only an output that was there already can be one an earlier export
// wrote; one made new is known by its identity from then on.
void Exporter::noteOutputWrittenBefore(ExportJob& job, const TextWriter& output) {
    FileId id;
    if (job.output.existing) id = job.output.existing->id;
    else if (system_.identityOf(output.file(), id) != 0) return;
    const auto [at, isNew] = written_.try_emplace({id.volume, id.index}, Source{job.listedPath, job.iniPath});
    if (isNew || sameFile(at->second, job)) return;
    job.notes.add("\"" + std::string(job.outputName.view()) + "\" held the nicknames of \"" +
                  std::string(at->second.listedPath.view()) + "\", listed before, and now holds those of \"" +
                  std::string(job.listedPath.view()) +
                  "\": the later export replaces the earlier; to keep both, export them in runs of their own");
    at->second = {job.listedPath, job.iniPath};
}

// Opened before anything of the input is known, whether or not the input
// could be opened (output_guard.cpp says how). One opened as it is is
// emptied only after the probe.
OwnedFile Exporter::openOutput(ExportJob& job, const TextStream& input) {
    if (job.output.state == ExportOutput::State::refused) return {};
    OutputOpening opening = guard_.open(job.outputPath, job.inputPath, input);
    switch (opening.way) {
    case OutputOpening::Way::refused: refuseOutput(job, opening.refusal); break;
    case OutputOpening::Way::asItIs: job.output.existing = opening.existing; [[fallthrough]];
    case OutputOpening::Way::createdNew: job.output.state = ExportOutput::State::opened; break;
    case OutputOpening::Way::notOpened: break;
    }
    return std::move(opening.file);
}

// The writer of the output: of the file the guard opened, or of the output
// created by its name now; one of a refused output writes and closes nothing.
TextWriter Exporter::writerOfOutput(const ExportJob& job, OwnedFile file) {
    return job.output.state == ExportOutput::State::refused ? TextWriter(OwnedFile(), system_)
           : file.isOpen()                                  ? TextWriter(std::move(file), system_)
                                                            : TextWriter(job.outputPath, system_);
}

void Exporter::noteOutputCreated(ExportJob& job, const TextWriter& output) {
    if (job.output.state == ExportOutput::State::refused) return;
    if (output.error() != 0) failOutput(job, "cannot create", output.error());
    else job.output.state = ExportOutput::State::opened;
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
    const char* const valueEnd = lineFeed ? beforeLineEnd(begin, static_cast<const char*>(lineFeed)) : end;
    const std::string value(begin + rest.size(), valueEnd);
    job.notes.add("the first line of \"" + std::string(job.inputPath.shown().view()) + "\" is \"nickname = " +
                  value + "\", but its first four characters are read to tell a binary file and are not "
                  "scanned: \"" + value + "\" is not exported; put a section header or a comment line before it");
}

// Closed as it was, unwritten: an old converted text is removed before the
// converter runs, so the converter writes a new file and never this one.
void Exporter::refuseOutputThatIsConvertedText(ExportJob& job, TextWriter& output) {
    if (job.output.state != ExportOutput::State::opened || !job.output.existing) return;
    const char* refusal = guard_.refusalOfConvertedText(job.output.existing->id, job.inputPath);
    if (refusal == nullptr) return;
    output.close();
    refuseOutput(job, refusal);
}

void Exporter::emptyOutput(ExportJob& job, TextWriter& output) {
    if (job.output.state != ExportOutput::State::opened || !job.output.existing) return;
    if (const int error = output.empty(); error != 0) failOutput(job, "cannot create", error);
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
    if (converted.missingText != 0) reportMissingConvertedText(job, *converted.path, converted.missingText);
    const bool opened = converted.opened;
    // A refused output is not written anyway. One that is the converted
    // text is not read: the scan finds the input closed.
    if (opened && job.output.state != ExportOutput::State::refused)
        if (const char* refusal = guard_.refusalAfterConverting(job.outputPath, input)) {
            refuseOutput(job, refusal);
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
    const int error = output.close();
    if (job.output.state != ExportOutput::State::opened) return;
    if (error != 0) failOutput(job, "cannot write", error);
    else job.output.state = ExportOutput::State::written;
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
    job.output.state = ExportOutput::State::refused;
    job.output.reason = refusal;
}

void Exporter::failOutput(ExportJob& job, const char* what, int error) {
    job.output.reason = errorText(error);
    job.problems.add(what, job.outputName, job.output.reason);
    job.output.state = ExportOutput::State::failed;
}
