// The split of a list line. A line without whitespace must end the process
// through exit() with the index message, the line shown escaped; that is tried in a child process,
// so that the fuzzer sees it as the expected outcome, not as a crash. (The
// fuzzer's own exit handler would turn the status into its own, so the
// child's handler ends it with a status of ours; the status 1 itself is
// checked by the unit tests.)

#include <cerrno>
#include <string>
#include <sys/wait.h>

#include "app/list_line.h"
#include "fuzz_support.h"
#include "text/apstring.h"
#include "text/escaped.h"

namespace {

constexpr int leftThroughExit = 111;

std::string textOf(const apstring& value) { return std::string(value.view()); }

void expectFatal(const std::string& line) {
    int pipeEnds[2];
    FUZZ_CHECK(::pipe(pipeEnds) == 0);
    const pid_t child = ::fork();
    FUZZ_CHECK(child >= 0);
    if (child == 0) {
        std::atexit([] {
            std::fflush(stderr);
            ::_exit(leftThroughExit);
        });
        ::dup2(pipeEnds[1], 2);
        ::close(pipeEnds[0]);
        apstring value;
        value.appendChars(line);
        apstring folder;
        apstring name;
        splitListLine(value, folder, name);
        ::_exit(0);  // not reached when the split is fatal
    }
    ::close(pipeEnds[1]);
    std::string said;
    char block[4096];
    // The fuzzer's timer interrupts the parent every second: reads and the
    // wait are retried, or the child would lose its pipe half way.
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], block, sizeof block);
        if (got > 0) said.append(block, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    pid_t waited;
    do waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    FUZZ_CHECK(waited == child);
    FUZZ_CHECK(WIFEXITED(status) && WEXITSTATUS(status) == leftThroughExit);
    std::string shown;
    appendEscaped(shown, line);
    FUZZ_CHECK(said == "index out of range: " + std::to_string(line.size()) + " string: " + shown + "\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A list line as readLine gives it: no line feed, and never empty
    // (an empty line ends the list before any split).
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\n'));
    if (line.empty()) return 0;
    std::size_t k = 0;
    while (k < line.size() && !isSpace(line[k])) ++k;
    if (k == line.size()) {
        expectFatal(line);
        return 0;
    }
    apstring value;
    value.appendChars(line);
    apstring folder;
    apstring name;
    splitListLine(value, folder, name);
    FUZZ_CHECK(textOf(folder) == line.substr(0, k));
    FUZZ_CHECK(textOf(name) == line.substr(k + 1));
    return 0;
}
