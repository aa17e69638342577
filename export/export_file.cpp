#include "export/export_file.h"

#include <cstdio>
#include <vector>

#include "export/binary_ini.h"
#include "export/nickname_scan.h"
#include "export/problems.h"
#include "text/apstring.h"
#include "text/encoding.h"
#include "text/files.h"
#include "text/textstream.h"

namespace {

// Files the run reads throughout: by the identity of the file opened, and
// by name, since the name may come to stand for another file meanwhile
// (an editor saves by writing a new file and renaming it over the old).
std::vector<FileId> protectedFiles;
std::vector<apstring> protectedNames;

const char* refusalOfPlace(const apstring& outputPath) {
    switch (placeOfOutput(outputPath)) {
    case OutputPlace::outside: return "it is outside the current folder";
    case OutputPlace::device: return "it names a device";
    case OutputPlace::notRegular: return "it is not a regular file";
    case OutputPlace::inside: break;
    }
    return nullptr;
}

bool isOpenIn(const TextStream& stream, const FileId& id) {
    FileId open;
    return stream.file() != noFile && identityOf(stream.file(), open) == 0 && open == id;
}

bool pathIs(const apstring& path, const FileId& id) {
    FileId named;
    return identityOfPath(path, named) == 0 && named == id;
}

// Whether the output path leads to a file this export or the run reads:
// the list (the file open and what its name names now), standard input
// when it is a file, the input, or the input's converted text. Told by
// identity, so that no other name or link for them slips through.
bool outputIsRead(const apstring& outputPath, const TextStream& input, const apstring& inputPath) {
    FileId output;
    if (identityOfPath(outputPath, output) != 0) return false;  // not there yet: nothing to lose
    for (const FileId& id : protectedFiles)
        if (id == output) return true;
    for (const apstring& name : protectedNames)
        if (pathIs(name, output)) return true;
    FileId standardInput;
    if (standardInputHandle() != noFile && identityOf(standardInputHandle(), standardInput) == 0 &&
        standardInput == output)
        return true;
    return isOpenIn(input, output) || pathIs(convertedTextPath(inputPath), output);
}

constexpr char readRefusal[] = "the run is reading that file";

// Ends the console line of an export and reports what went wrong in it.
bool finish(const Problems& problems) {
    std::fputs("Done!\n", stdout);
    std::fflush(stdout);
    problems.print();
    return !problems.any();
}

}  // namespace

void protectFromExports(const TextStream& stream, const apstring& name) {
    FileId id;
    if (stream.file() != noFile && identityOf(stream.file(), id) == 0) protectedFiles.push_back(id);
    protectedNames.push_back(name);
}

bool exportFile(const apstring& dataRoot, const apstring& folder, const apstring& name) {
    const apstring iniPath = pathBelow(dataRoot, folder + "\\" + name + ".ini");
    apstring inputPath = iniPath;  // the converted text's, once there is one
    const apstring outputPath = name + ".txt";
    const apstring shownName = name + ".ini";
    Problems problems;

    std::fputs("Processing ", stdout);
    showText(stdout, shownName);
    std::fputs("...", stdout);
    // At a terminal the file being worked on shows while it is read; in a
    // pipe the whole line goes out in one write.
    static const bool outputIsTerminal = standardOutputIsTerminal();
    if (outputIsTerminal) std::fflush(stdout);

    // Refused before anything is opened, created or emptied. An input
    // that names a device would read the console or a port.
    if (namesDevice(inputPath)) problems.add("will not read", inputPath, "it names a device");
    if (const char* refusal = refusalOfPlace(outputPath)) problems.add("will not write", outputPath, refusal);
    if (problems.any()) return finish(problems);

    TextStream input(inputPath);
    bool opened = !input.failed();

    // The output is created (or emptied) before anything of the input is
    // known, whether or not the input could be opened. A file made new
    // cannot be one the run reads; one that exists is looked at first.
    FileHandle newFile = noFile;
    const int newError = createNewFile(outputPath, newFile);
    if (isExistingFile(newError) && outputIsRead(outputPath, input, inputPath)) {
        problems.add("will not write", outputPath, readRefusal);
        return finish(problems);
    }
    if (!opened) problems.add("cannot open", inputPath, errorText(input.error()));
    TextWriter output = newError == 0 ? TextWriter(newFile) : TextWriter(outputPath);
    const bool created = output.error() == 0;
    if (!created) problems.add("cannot create", outputPath, errorText(output.error()));

    // The first four non-whitespace characters tell a binary file. They are
    // consumed: a text file's scan starts right behind them.
    apstring probe;
    char c;
    for (int i = 0; i < 4; ++i)
        if (input.getSkippingWhitespace(c)) probe.append(c);

    const bool binary = probe == "BINI";
    if (binary) {
        opened = convertBinaryIni(input, inputPath, problems);
        // Only a link could make the converter's new file the output.
        FileId outputId;
        if (opened && identityOfPath(outputPath, outputId) == 0 && isOpenIn(input, outputId)) {
            problems.add("will not write", outputPath, readRefusal);
            input.close();
        }
    }

    scanNicknames(input, output);
    if (opened && input.error() != 0) problems.add("cannot read", inputPath, errorText(input.error()));
    input.close();

    if (const int error = output.close(); error != 0 && created)
        problems.add("cannot write", outputPath, errorText(error));

    // A converted text file is ours to remove once it has been read.
    if (binary && inputPath != iniPath) removeFile(inputPath);

    return finish(problems);
}
