// Brannoway: writes the nicknames defined in the game's INI files to text
// files. The files come from filelist.txt and then from pairs typed at the
// console; a batch run (--batch) takes the list alone.

#include <cstddef>
#include <string>

#include "app/built_in_data_root.h"
#include "app/console/dialogue_input.h"
#include "app/console/key.h"
#include "app/console/keyboard.h"
#include "app/data_root.h"
#include "app/fatal_end.h"
#include "app/list_file.h"
#include "app/list_line.h"
#include "app/options.h"
#include "app/version.h"
#include "export/exporter.h"
#include "export/output_guard.h"
#include "text/apstring.h"
#include "streams/messages.h"
#include "system/files.h"
#include "system/path_map.h"
#include "system/system.h"
#include "system/terminal.h"
#include "streams/textstream.h"

namespace {

constexpr char listFileName[] = "filelist.txt";
constexpr char closingKeys[] = "\b ";
constexpr int usageStatus = 64;  // EX_USAGE

std::string buildNumber() {
    return std::to_string(buildMajor) + "." + std::to_string(buildMinor) + "." + std::to_string(buildPatch);
}

void printBanner(Messages& messages, const apstring& dataRoot) {
    messages.say("Brannoway\nBuild " + buildNumber() + "\nby Tolvenhart\n" + std::string(79, '#') + "\n\n");
    messages.say("Vorthandel DATA folder:\n");
    messages.show(dataRoot);
    messages.say("\n\n");
}

// Without its DATA folder every export would fail: the run ends right
// after the banner and the line that says why, before the list is opened
// or any output created or emptied; at a console it waits for a key first
// (fatal_end.h).
int stopForMissingDataRoot(Messages& messages, DialogueInput& input, const DataRoot& root, bool batch) {
    const std::string& path = root.found.bytes();
    const std::string& alsoTried = root.alsoTried.bytes();
    if (root.winePrefixWithoutDrives)
        messages.problem("cannot find the DATA folder \"" + path + "\": the Wine prefix \"" +
                        root.absentWinePrefix.bytes() +
                        "\" has no dosdevices folder (a prefix not made yet, or no Wine prefix); set WINEPREFIX to "
                        "the game's Wine prefix, or name the folder with --data-root or " + dataRootVariable);
    else if (!root.absentWinePrefix.empty())
        messages.problem("cannot find the DATA folder \"" + path + "\": the Wine prefix \"" +
                        root.absentWinePrefix.bytes() +
                        "\" is not there; set WINEPREFIX to the game's Wine prefix, or name the folder with "
                        "--data-root or " + dataRootVariable);
    else if (alsoTried.empty())
        messages.problem("cannot find the DATA folder \"" + path + "\": " + errorClause(root.error) +
                        "; name it with --data-root or " + dataRootVariable);
    else
        messages.problem("cannot find the DATA folder \"" + path + "\": " + errorClause(root.error) + "; also tried \"" +
                        alsoTried + "\" below Program Files (x86): " + errorClause(root.alsoTriedError) +
                        "; name it with --data-root or " + dataRootVariable);
    pressAnyKeyToExit(messages, input, batch);
    return 2;
}

// Help, the version or a usage error, before anything is opened or read:
// the status to end with.
int answerWithoutRun(Messages& messages, const Options& options) {
    switch (options.action) {
    case Options::Action::run: break;
    case Options::Action::help: messages.say(usageText(builtInDataRoot)); break;
    case Options::Action::version: messages.say("brannoway " + buildNumber() + "\n"); break;
    case Options::Action::usageError:
        messages.problem(options.problem);
        if (!options.hint.empty()) messages.problem(options.hint);
        return usageStatus;
    }
    return 0;
}

// Exports every pair of the list file, each as soon as its line is read,
// up to the first empty line. A pair is split at its first whitespace
// character; a line without one is a fatal error (the index check of
// apstring ends the process), told first with its place in the list. A
// line that is not valid in the encoding its byte-order mark names is told
// and left out. The lines come as UTF-8 (see ListReader).
struct ListPass {
    bool allExported = true;
    bool listedAny = false;  // a line before the first empty one
};

// A list saved again while the run read it: the lines read may be from
// before and after, and a piece of a line is not exported.
void reportShortenedList(Messages& messages, bool cutLineDropped, ListPass& pass) {
    messages.problem(std::string(listFileName) + " became shorter while it was read (saved again during the run)" +
                    (cutLineDropped ? "; the line its new end cut was not exported" : "") +
                    "; run again to export the list as it is now");
    pass.allExported = false;
}

ListPass exportListedFiles(Messages& messages, Exporter& exporter, TextStream& list) {
    ListPass pass;
    apstring line;
    apstring folder;
    apstring name;
    ListReader reader(list);
    if (const ByteOrderMark utf16 = reader.unmarkedUtf16(); utf16 != ByteOrderMark::none) {
        const std::string order = utf16 == ByteOrderMark::utf16BigEndian ? "big" : "little";
        messages.problem(std::string(listFileName) + " has no byte-order mark but a NUL in every other byte: it is read as "
                        "UTF-16 " + order + "-endian; save it with a byte-order mark (or as UTF-8) to make that certain");
    }
    for (ListReader::Line got; (got = reader.next(line)) != ListReader::Line::end;) {
        const std::string number = std::to_string(reader.lineNumber());
        if (got == ListReader::Line::notInEncoding) {
            if (reader.unmarkedUtf16() != ByteOrderMark::none)
                messages.problem("line " + number + " of " + listFileName +
                                ": not valid UTF-16, the encoding the list is read in; the line is skipped");
            else
                messages.problem("line " + number + " of " + listFileName + ": not valid " + reader.markedEncoding() +
                                ", the encoding its byte-order mark names; the line is skipped");
            pass.allExported = false;
            continue;
        }
        // No name on either system can hold a NUL byte: one would name
        // another file than the line spells.
        if (line.find('\0') >= 0) {
            messages.problem("line " + number + " of " + listFileName +
                            ": holds a NUL byte, which no file name can hold; the line is skipped");
            pass.allExported = false;
            continue;
        }
        if (got == ListReader::Line::notInToldEncoding) {
            messages.problem("line " + number + " of " + listFileName +
                            ": not valid UTF-8, the encoding the list's lines were in when the run began; the line "
                            "is skipped; save the list in one encoding, or with a byte-order mark");
            pass.allExported = false;
            continue;
        }
        if (!hasSeparator(line)) {
            messages.problem("line " + number + " of " + listFileName + ": \"" + std::string(line.view()) +
                            "\" has no space, tab or other whitespace; a folder and a name are split at the first "
                            "whitespace character");
        }
        splitListLine(line, folder, name);
        if (!exporter.exportFile(folder, name)) pass.allExported = false;
    }
    if (reader.shortenedWhileRead()) reportShortenedList(messages, reader.cutLineDropped(), pass);
    if (list.error() != 0 && !isMissingFile(list.error())) {
        if (list.file() == noFile)
            messages.problem(std::string("cannot open \"") + listFileName + "\": " + errorText(list.error()));
        else
            messages.problem(std::string("cannot read \"") + listFileName + "\": " + errorText(list.error()));
        pass.allExported = false;
    }
    pass.listedAny = reader.lineNumber() > 0;
    return pass;
}

// A missing list is said: started in the wrong folder, a run would
// otherwise go quietly on to the question. In a batch run it is a
// problem, and so is a list that names nothing (empty, or with an empty
// first line): the run has nothing else to do. True when nothing was
// listed.
bool reportNothingListed(Messages& messages, const TextStream& list, bool batch, bool listedAny) {
    if (isMissingFile(list.error())) {
        if (batch) messages.problem(std::string("no ") + listFileName + " in the current folder; a batch run has nothing to export");
        else messages.problem(std::string("no ") + listFileName + " in the current folder; only typed files are exported");
        return true;
    }
    if (listedAny) return false;
    // A list that could not be read is told already.
    if (batch && list.error() == 0) messages.problem(std::string(listFileName) + " lists nothing; a batch run has nothing to export");
    return true;
}

// A DATA folder that exists but is not the game's (its parent, a copy
// without its DATA part) holds none of the listed files: each export says
// only that its own input is missing, so the folder is named once more.
void reportEveryInputMissing(Messages& messages, const Exporter& exporter, const DataRoot& root) {
    const int count = exporter.exportCount();
    const std::string none =
        count == 1 ? std::string("the listed file is not") : "none of the " + std::to_string(count) + " listed files is";
    messages.problem(none + " below the DATA folder \"" + root.found.bytes() +
                    "\"; if it is the wrong folder, name the right one with --data-root or " + dataRootVariable);
}

// After a long run the problems have scrolled away: their count is said
// last, where it is seen.
void reportFailureCount(Messages& messages, const Exporter& exporter) {
    if (exporter.failureCount() == 0) return;
    const int count = exporter.exportCount();
    messages.problem(std::to_string(exporter.failureCount()) + " of " + std::to_string(count) + " export" +
                    (count == 1 ? "" : "s") + " failed (see above)");
}

// Exports the pairs typed at the console until a blank folder or name.
bool exportTypedFiles(Messages& messages, DialogueInput& input, Exporter& exporter) {
    bool allExported = true;
    apstring folder;
    apstring name;
    for (;;) {
        messages.say("Enter blank field to exit\n");
        messages.say("Enter folder:\n>>");
        messages.flush();
        input.readTypedLine(folder);
        if (folder.length() == 0) break;
        messages.say("Enter name:\n>>");
        messages.flush();
        input.readTypedLine(name);
        if (name.length() == 0) break;
        if (!exporter.exportFile(folder, name)) allExported = false;
    }
    messages.say("\n");
    return allExported;
}

// The run proper: the list, then the dialogue, or the list alone in a
// batch run. The status to end with, standard output not yet checked.
int runExports(System& system, Terminal& terminal, Messages& messages, const Options& options) {
    // From here on, keys typed ahead wait for the read that takes them. A
    // batch run reads no key and leaves the terminal or console alone.
    Keyboard keyboard(terminal, system);
    DialogueInput input(keyboard, messages);
    if (!options.batch) keyboard.open();
    const WaitAtEveryFatalEnd waitAtFatalEnd(messages, input, options.batch);
    // Lends the terminal to the converter; a batch run lends nothing, and the
    // converter finds the terminal as the user left it.
    if (!options.batch) system.lendTerminal(terminal);
    PathMap paths(system);  // the system's form of the game's paths, for the whole run
    const DataRoot root = findDataRoot(options, paths, system);
    printBanner(messages, root.shown);
    if (root.error != 0) return stopForMissingDataRoot(messages, input, root, options.batch);

    const SystemPath listPath = paths.map(listFileName);
    TextStream list(listPath, system);  // open until the program ends
    ProtectedFiles protectedFiles(system);
    protectedFiles.add(list, listPath);
    Exporter exporter(root.found, paths, messages, protectedFiles, system);
    const ListPass listPass = exportListedFiles(messages, exporter, list);
    bool allExported = listPass.allExported;
    if (exporter.everyInputMissing()) reportEveryInputMissing(messages, exporter, root);
    const bool nothingListed = reportNothingListed(messages, list, options.batch, listPass.listedAny);
    if (options.batch) {  // ends after the list
        if (nothingListed) allExported = false;
        reportFailureCount(messages, exporter);
        return allExported ? 0 : 2;
    }

    messages.say("\nAny more files to process?\n  Spacebar - No\n  Backspace - Yes");
    messages.flush();
    const Key key = input.waitKeyIn(closingKeys);  // no more keys counts as Space
    messages.say("\n\n");
    if (key == Key::character('\b') && !exportTypedFiles(messages, input, exporter)) allExported = false;

    reportFailureCount(messages, exporter);
    messages.say("Done!");
    messages.flush();
    input.waitKey();
    messages.say("\n");
    return allExported && !input.standardInputFailed() ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    System system;  // the run's one way to the operating system
    system.guardStandardHandles();
    showFatalMessagesThrough(system);
    endOnOutOfMemory();  // a line longer than memory allows ends the run with a message
    Messages messages(system);
    std::string environmentRoot;
    const bool environmentHasRoot = system.environmentValue(dataRootVariable, environmentRoot);
    const Options options =
        readOptions(system.programArguments(argc, argv), environmentHasRoot ? &environmentRoot : nullptr,
                    builtInDataRoot, system);
    // Opened only when first needed, and put back when main ends, after
    // the last output: help, the version and a batch run never open it.
    Terminal terminal;
    const int status = options.action == Options::Action::run ? runExports(system, terminal, messages, options)
                                                              : answerWithoutRun(messages, options);
    // Standard output is checked once, on every way out: what it could not
    // take is said, and a run that would end with 0 ends with 2.
    const bool outputArrived = messages.outputArrived();
    return outputArrived || status != 0 ? status : 2;
}
