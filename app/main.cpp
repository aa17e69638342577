// Brannoway: writes the nicknames defined in the game's INI files to text
// files. The files come from filelist.txt and then from pairs typed at the
// console.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/arguments.h"
#include "app/built_in_data_root.h"
#include "app/console/console.h"
#include "app/console/key.h"
#include "app/console/keyboard.h"
#include "app/list_line.h"
#include "app/options.h"
#include "export/export_file.h"
#include "export/problems.h"
#include "text/apstring.h"
#include "text/encoding.h"
#include "text/files.h"
#include "text/textstream.h"

namespace {

constexpr int buildMajor = 1;
constexpr int buildMinor = 0;
constexpr int buildPatch = 0;
constexpr char listFileName[] = "filelist.txt";
constexpr char closingKeys[] = "\b ";
constexpr int usageStatus = 64;  // EX_USAGE

void printBanner(const apstring& dataRoot) {
    std::printf("Brannoway\nBuild %d.%d.%d\nby Tolvenhart\n"
                "###############################################################################\n\n",
                buildMajor, buildMinor, buildPatch);
    std::fputs("Vorthandel DATA folder:\n", stdout);
    showText(stdout, dataRoot);
    std::fputs("\n\n", stdout);
}

// Said once, at the start: every export would fail on its own otherwise,
// without saying why.
void reportMissingDataRoot(const apstring& dataRoot) {
    const int error = checkFolder(dataRoot);
    if (error == 0) return;
    std::string path;
    if (systemPath(dataRoot, path) != 0) path.assign(dataRoot.text(), static_cast<std::size_t>(dataRoot.length()));
    reportProblem("cannot find the DATA folder \"" + path + "\": " + errorText(error) + "; name it with --data-root or " +
                  dataRootVariable);
}

// Output that never arrived is no success: a write that failed on the way,
// or the last one, is reported.
bool standardOutputArrived() {
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    if (std::fflush(stdout) == 0 && !failedBefore) return true;
    const int error = errno;
    std::string message = "cannot write standard output";
    if (error != 0) message += std::string(": ") + std::strerror(error);
    reportProblem(message);
    return false;
}

// Help, the version or a usage error, before anything is opened or read:
// the status to end with, or -1 for a run.
int answerWithoutRun(const Options& options) {
    switch (options.action) {
    case Options::Action::run: return -1;
    case Options::Action::help: std::fputs(usageText(builtInDataRoot).c_str(), stdout); break;
    case Options::Action::version: std::printf("brannoway %d.%d.%d\n", buildMajor, buildMinor, buildPatch); break;
    case Options::Action::usageError:
        reportProblem(options.problem);
        return usageStatus;
    }
    return standardOutputArrived() ? 0 : 2;
}

// Exports every pair of the list file, up to its first empty line. A pair
// is split at its first whitespace character; a line without one is a
// fatal error (the index check of apstring ends the process).
// The list is UTF-8, with or without a byte-order mark, or in the
// system's code page; its lines are made UTF-8 before they are split.
bool exportListedFiles(const apstring& dataRoot, TextStream& list) {
    bool allExported = true;
    apstring line;
    apstring folder;
    apstring name;
    const ListEncoding encoding = encodingOfList(listFileName);
    skipByteOrderMark(list);
    while (!list.atEnd()) {
        readLine(list, line);
        if (line.length() == 0) break;
        listTextToUtf8(line, encoding);
        splitListLine(line, folder, name);
        if (!exportFile(dataRoot, folder, name)) allExported = false;
    }
    if (list.error() != 0 && !isMissingFile(list.error())) {
        reportProblem(std::string("cannot read \"") + listFileName + "\": " + errorText(list.error()));
        allExported = false;
    }
    return allExported;
}

// Exports the pairs typed at the console until a blank folder or name.
bool exportTypedFiles(const apstring& dataRoot) {
    bool allExported = true;
    apstring folder;
    apstring name;
    for (;;) {
        std::fputs("Enter blank field to exit\n", stdout);
        std::fputs("Enter folder:\n>>", stdout);
        std::fflush(stdout);
        readTypedLine(folder);
        if (folder.length() == 0) break;
        std::fputs("Enter name:\n>>", stdout);
        std::fflush(stdout);
        readTypedLine(name);
        if (name.length() == 0) break;
        if (!exportFile(dataRoot, folder, name)) allExported = false;
    }
    std::fputs("\n", stdout);
    return allExported;
}

}  // namespace

int main(int argc, char** argv) {
    guardStandardHandles();
    std::string environmentRoot;
    const bool environmentHasRoot = environmentValue(dataRootVariable, environmentRoot);
    const Options options =
        readOptions(programArguments(argc, argv), environmentHasRoot ? &environmentRoot : nullptr, builtInDataRoot);
    if (const int status = answerWithoutRun(options); status >= 0) return status;

    // From here on, keys typed ahead wait for the read that takes them.
    openKeyboard();
    printBanner(options.dataRoot);
    reportMissingDataRoot(options.dataRoot);

    TextStream list(listFileName);  // open until the program ends
    protectFromExports(list, listFileName);
    bool allExported = exportListedFiles(options.dataRoot, list);

    std::fputs("\nAny more files to process?\n  Spacebar - No\n  Backspace - Yes", stdout);
    std::fflush(stdout);
    const Key key = waitKeyIn(closingKeys);  // no more keys counts as Space
    std::fputs("\n\n", stdout);
    if (key == Key::character('\b') && !exportTypedFiles(options.dataRoot)) allExported = false;

    std::fputs("Done!", stdout);
    std::fflush(stdout);
    waitKey();
    std::fputs("\n", stdout);
    const bool outputArrived = standardOutputArrived();
    return allExported && !standardInputFailed() && outputArrived ? 0 : 2;
}
