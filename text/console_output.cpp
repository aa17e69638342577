/*
 * Sends text to the standard streams or, when capturing, gathers it in two strings, one for output
 * and one for problems. Names and problem messages have their control characters escaped on the
 * way, while say passes its bytes on unchanged. A problem runs through problemLine into
 * problemLines, the path outputArrived also takes to report a failed write.
 */
#include "text/console_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/apstring.h"
#include "text/encoding.h"
#include "text/escaped.h"
#include "text/files.h"

std::string problemLine(std::string_view message) {
    std::string line = "brannoway: ";
    appendEscaped(line, message);
    line += '\n';
    return line;
}

ConsoleOutput::ConsoleOutput() : ConsoleOutput(false) {}

ConsoleOutput::ConsoleOutput(bool capture)
    : capture_(capture), outputIsTerminal_(!capture && standardOutputIsTerminal()) {}

ConsoleOutput ConsoleOutput::capturing() { return ConsoleOutput(true); }

void ConsoleOutput::say(std::string_view text) {
    if (capture_) out_ += text;
    else std::fwrite(text.data(), 1, text.size(), stdout);
}

void ConsoleOutput::show(const apstring& name) {
    const std::string_view text = name.view();
    std::string escaped;
    if (holdsControlCharacter(text)) appendEscaped(escaped, text);
    const std::string_view shown = escaped.empty() ? text : std::string_view(escaped);
    if (capture_) out_ += shown;
    else showText(stdout, shown.data(), shown.size());
}

void ConsoleOutput::flush() {
    if (!capture_) std::fflush(stdout);
}

void ConsoleOutput::flushAtTerminal() {
    if (outputIsTerminal_) std::fflush(stdout);
}

void ConsoleOutput::problem(std::string_view message) { problemLines(problemLine(message)); }

void ConsoleOutput::problemLines(const std::string& lines) {
    if (lines.empty()) return;
    if (capture_) {
        err_ += lines;
        return;
    }
    // Standard output is flushed first, so that a problem appears after the text said before it
    // where both streams share a terminal.
    std::fflush(stdout);
    showText(stderr, lines.data(), lines.size());
    std::fflush(stderr);
}

bool ConsoleOutput::outputArrived() {
    if (capture_) return true;
    // The stream's error flag stays set after a failed write, and a later flush with nothing left
    // to write can still succeed, so both are checked. In that case errno stays 0 and the message
    // gives no reason.
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    if (std::fflush(stdout) == 0 && !failedBefore) return true;
    const int error = errno;
    std::string message = "cannot write standard output";
    if (error != 0) message += std::string(": ") + std::strerror(error);
    problem(message);
    return false;
}
