#include "export/binary_ini.h"

#include <cstdio>
#include <string>

#include "export/problems.h"
#include "system/process.h"
#include "system/system.h"
#include "text/apstring.h"
#include "streams/messages.h"
#include "system/files.h"
#include "streams/textstream.h"

namespace {

// An exception code, as Windows writes them: 0xC0000005.
std::string hexCode(int code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

SystemPath convertedTextPath(const SystemPath& inputPath) { return inputPath + ".txt"; }

ConvertedText convertBinaryIni(TextStream& input, const SystemPath& inputPath, Problems& problems,
                               Messages& messages, System& system) {
    input.close();

    // The converter's own output starts on a line of its own, after ours.
    messages.say("\n");
    messages.flush();

    // The converter could not write it, nor we remove an old one: nothing
    // is touched or run.
    const SystemPath textPath = convertedTextPath(inputPath);
    if (const int error = system.checkPathLength(textPath)) {
        problems.add("cannot convert", inputPath, "the path of its converted text is too long (" + errorClause(error) + ")");
        return {};
    }
    // A converted file left by an earlier run must not pass for this one's
    // when the converter fails to write a new one. One that cannot be
    // removed could never be told from a new one: nothing is exported.
    if (const int error = system.removeFile(textPath); error != 0 && !isMissingFile(error)) {
        problems.add("cannot remove the old converted text", textPath, errorText(error));
        return {};
    }

    const ProgramEnd end = system.runProgram("bini", inputPath, textPath);
    switch (end.how) {
    case ProgramEnd::How::notFound:
        problems.add("cannot convert", inputPath,
                     std::string("cannot find the converter \"bini\" ") + programSearchPlaces());
        break;
    case ProgramEnd::How::notRunFromHere:
        problems.add("cannot convert", inputPath,
                     std::string("cannot find the converter \"bini\" ") + programSearchPlaces() +
                         "; the bini.exe in the current folder is not run from there: "
                         "move it beside brannoway.exe or into a folder on PATH");
        break;
    case ProgramEnd::How::notStarted:
        problems.add("cannot start bini for", inputPath, errorText(end.code));
        break;
    case ProgramEnd::How::exited:
        // Windows gives the codes from 0x80000000 up to exceptions and
        // errors, which are known by their hex form.
        if (end.code != 0)
            problems.add("bini failed on", inputPath,
                         "exit status " + (end.code < 0 ? hexCode(end.code) : std::to_string(end.code)));
        break;
    case ProgramEnd::How::signalled:
        problems.add("bini failed on", inputPath, "ended by signal " + std::to_string(end.code));
        break;
    case ProgramEnd::How::crashed:
        problems.add("bini failed on", inputPath, "exit status " + hexCode(end.code));
        break;
    case ProgramEnd::How::lost:
        problems.add("cannot wait for bini on", inputPath, errorText(end.code));
        break;
    }
    const bool converterOk = end.how == ProgramEnd::How::exited && end.code == 0;

    input.reopen(textPath);
    return {textPath, !input.failed(), input.failed() && converterOk ? input.error() : 0};
}
