/*
 * Sends text either to the process's two streams or, when capture_ is set, into the strings out_
 * and err_. Dialogue may wait in stdout's buffer, so a problem line flushes it before going to
 * stderr, which keeps the two in order on a shared console. Operations on stdout are followed by
 * noteOutputError, and outputArrived, called last, turns the reason it kept into a problem line.
 */
#include "streams/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/apstring.h"
#include "text/encoding.h"
#include "text/escaped.h"
#include "system/system.h"

std::string problemLine(std::string_view message) {
    std::string line = "brannoway: ";
    appendEscaped(line, message);
    line += '\n';
    return line;
}

Messages::Messages(System& system) : Messages(&system, system.standardOutputIsTerminal()) {}

Messages::Messages(System* system, bool outputIsTerminal)
    : system_(system), capture_(system == nullptr), outputIsTerminal_(outputIsTerminal) {}

Messages Messages::capturing() { return Messages(nullptr, false); }

void Messages::say(std::string_view text) {
    if (capture_) {
        out_ += text;
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    noteOutputError();
}

void Messages::show(const apstring& name) {
    const std::string_view text = name.view();
    std::string escaped;
    if (holdsControlCharacter(text)) appendEscaped(escaped, text);
    const std::string_view shown = escaped.empty() ? text : std::string_view(escaped);
    if (capture_) {
        out_ += shown;
        return;
    }
    system_->showText(stdout, shown.data(), shown.size());
    noteOutputError();
}

void Messages::flush() {
    if (capture_) return;
    std::fflush(stdout);
    noteOutputError();
}

void Messages::flushAtTerminal() {
    // False when capturing, since capturing() passes it so; capture_ needs no test here.
    if (!outputIsTerminal_) return;
    std::fflush(stdout);
    noteOutputError();
}

void Messages::problem(std::string_view message) { problemLines(problemLine(message)); }

void Messages::problemLines(const std::string& lines) {
    if (lines.empty()) return;
    if (capture_) {
        err_ += lines;
        return;
    }
    std::fflush(stdout);
    noteOutputError();
    system_->showText(stderr, lines.data(), lines.size());
    std::fflush(stderr);
}

// The stream keeps only a flag once a write has failed; the reason is
// taken while errno still holds it, since the failing write may come long
// before the end (a full buffer put out in the middle of a run).
void Messages::noteOutputError() {
    // Later failures leave the first reason in place. EIO stands in when errno is 0, because an
    // outputError_ of 0 means nothing failed.
    if (outputError_ == 0 && std::ferror(stdout) != 0) outputError_ = errno != 0 ? errno : EIO;
}

bool Messages::outputArrived() {
    if (capture_) return true;
    // Cleared so that a value left by an earlier, unrelated call is not taken for the reason of a
    // failing flush.
    errno = 0;
    std::fflush(stdout);
    noteOutputError();
    if (outputError_ == 0) return true;
    problem(std::string("cannot write standard output: ") + std::strerror(outputError_));
    return false;
}
