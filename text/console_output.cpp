#include "text/console_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/apstring.h"
#include "text/encoding.h"
#include "text/files.h"

namespace {

bool isControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// Appends text with every control byte shown as an escape; all other bytes,
// those beyond ASCII included, stay as they are.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (!isControlByte(c)) {
            out += c;
            continue;
        }
        switch (c) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\v': out += "\\v"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(c);
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
        }
    }
}

}  // namespace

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
    if (std::any_of(text.begin(), text.end(), isControlByte)) appendEscaped(escaped, text);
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
    std::fflush(stdout);
    showText(stderr, lines.data(), lines.size());
    std::fflush(stderr);
}

bool ConsoleOutput::outputArrived() {
    if (capture_) return true;
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    if (std::fflush(stdout) == 0 && !failedBefore) return true;
    const int error = errno;
    std::string message = "cannot write standard output";
    if (error != 0) message += std::string(": ") + std::strerror(error);
    problem(message);
    return false;
}
