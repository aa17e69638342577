#include "export/export_file.h"

#include <cstdio>
#include <cstring>

#include "export/binary_ini.h"
#include "export/data_root.h"
#include "export/problems.h"
#include "text/apstring.h"
#include "text/textstream.h"

namespace {

constexpr char nicknamePrefix[] = "nickname = ";
constexpr std::int32_t nicknamePrefixLength = sizeof nicknamePrefix - 1;

void show(const apstring& text) {
    std::fwrite(text.text(), 1, static_cast<std::size_t>(text.length()), stdout);
}

bool endsWith(const apstring& text, const char* tail) {
    const std::int32_t n = static_cast<std::int32_t>(std::strlen(tail));
    return text.substring(text.length() - n, n) == tail;
}

// The line starts with "nickname = "; tested in place rather than through
// a substring, since it runs once for every line of every file.
bool isNicknameLine(const apstring& line) {
    return line.length() >= nicknamePrefixLength &&
           std::memcmp(line.text(), nicknamePrefix, nicknamePrefixLength) == 0;
}

}  // namespace

bool exportFile(const apstring& folder, const apstring& name) {
    const apstring base = apstring(dataRoot) + folder + "\\" + name;
    apstring inputPath = base + ".ini";
    const apstring outputPath = name + ".txt";
    const apstring shownName = name + ".ini";
    Problems problems;

    std::fputs("Processing ", stdout);
    show(shownName);
    std::fputs("...", stdout);

    TextStream input(inputPath);
    bool opened = !input.failed();
    if (!opened) problems.add("cannot open", inputPath, errorText(input.error()));

    // The output is created (or emptied) before anything of the input is
    // known, whether or not the input could be opened.
    TextWriter output(outputPath);
    const bool created = output.error() == 0;
    if (!created) problems.add("cannot create", outputPath, errorText(output.error()));

    // The first four non-whitespace characters tell a binary file. They are
    // consumed: a text file's scan starts right behind them.
    apstring probe;
    char c;
    for (int i = 0; i < 4; ++i)
        if (input.getSkippingWhitespace(c)) probe.append(c);

    if (probe == "BINI") opened = convertBinaryIni(input, inputPath, problems);

    apstring line;
    while (!input.atEnd() && !input.failed()) {
        readLine(input, line);
        if (isNicknameLine(line)) {
            output.writeLine(line.text() + nicknamePrefixLength,
                             static_cast<std::size_t>(line.length() - nicknamePrefixLength));
        }
    }
    if (opened && input.error() != 0) problems.add("cannot read", inputPath, errorText(input.error()));
    input.close();

    if (const int error = output.close(); error != 0 && created)
        problems.add("cannot write", outputPath, errorText(error));

    // A converted text file is ours to remove once it has been read.
    if (endsWith(inputPath, ".ini.txt")) removeFile(inputPath);

    std::fputs("Done!\n", stdout);
    std::fflush(stdout);
    problems.print();
    return !problems.any();
}
