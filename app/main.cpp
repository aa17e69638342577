// Brannoway: writes the nicknames defined in the game's INI files to text
// files. The files come from filelist.txt and then from pairs typed at the
// console.

#include <cstdio>

#include "app/console.h"
#include "app/keyboard.h"
#include "app/list_line.h"
#include "export/data_root.h"
#include "export/export_file.h"
#include "text/apstring.h"
#include "text/files.h"
#include "text/textstream.h"

namespace {

constexpr int buildMajor = 1;
constexpr int buildMinor = 0;
constexpr int buildPatch = 0;
constexpr char listFileName[] = "filelist.txt";
constexpr char closingKeys[] = "\b ";

void printBanner() {
    std::printf("Brannoway\nBuild %d.%d.%d\nby Tolvenhart\n"
                "###############################################################################\n\n",
                buildMajor, buildMinor, buildPatch);
    std::printf("Vorthandel DATA folder:\n%s\n\n", dataRoot);
}

// Exports every pair of the list file, up to its first empty line. A pair
// is split at its first whitespace character; a line without one is a
// fatal error (the index check of apstring ends the process).
bool exportListedFiles(TextStream& list) {
    bool allExported = true;
    apstring line;
    apstring folder;
    apstring name;
    while (!list.atEnd()) {
        readLine(list, line);
        if (line.length() == 0) break;
        splitListLine(line, folder, name);
        if (!exportFile(folder, name)) allExported = false;
    }
    if (list.error() != 0 && !isMissingFile(list.error())) {
        std::fflush(stdout);
        std::fprintf(stderr, "brannoway: cannot read \"%s\": %s\n", listFileName,
                     errorText(list.error()).c_str());
        allExported = false;
    }
    return allExported;
}

// Exports the pairs typed at the console until a blank folder or name.
bool exportTypedFiles() {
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
        if (!exportFile(folder, name)) allExported = false;
    }
    std::fputs("\n", stdout);
    return allExported;
}

}  // namespace

int main() {
    guardStandardHandles();
    // From here on, keys typed ahead wait for the read that takes them.
    openKeyboard();
    printBanner();

    TextStream list(listFileName);  // open until the program ends
    protectFromExports(list, listFileName);
    bool allExported = exportListedFiles(list);

    std::fputs("\nAny more files to process?\n  Spacebar - No\n  Backspace - Yes", stdout);
    std::fflush(stdout);
    const int key = waitKeyIn(closingKeys);  // no more keys counts as Space
    std::fputs("\n\n", stdout);
    if (key == '\b' && !exportTypedFiles()) allExported = false;

    std::fputs("Done!", stdout);
    std::fflush(stdout);
    waitKey();
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return allExported && !standardInputFailed() ? 0 : 2;
}
