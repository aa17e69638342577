// The split of a list line. A line without whitespace must end the run
// with the index message, the line shown escaped: the split is handed an
// end that throws what it was given, so that every fatal line is tried in
// the fuzzer's own process. (That the program's own end exits with status
// 1 and that message, the unit tests check in a child process.)

#include <string>

#include "app/list_line.h"
#include "fuzz_support.h"
#include "text/apstring.h"
#include "text/escaped.h"

namespace {

struct Ended {
    std::int32_t index;
    std::string line;
};

[[noreturn]] void throwEnd(std::int32_t index, const apstring& line) { throw Ended{index, std::string(line.view())}; }

std::string textOf(const apstring& value) { return std::string(value.view()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A list line as readLine gives it: no line feed, and never empty
    // (an empty line ends the list before any split).
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\n'));
    if (line.empty()) return 0;
    std::size_t k = 0;
    while (k < line.size() && !isSpace(line[k])) ++k;
    apstring value;
    value.appendChars(line);
    apstring folder("folder before");
    apstring name("name before");
    bool ended = false;
    try {
        splitListLine(value, folder, name, throwEnd);
    } catch (const Ended& end) {
        ended = true;
        FUZZ_CHECK(end.index == static_cast<std::int32_t>(line.size()));
        FUZZ_CHECK(end.line == line);
        std::string shown;
        appendEscaped(shown, line);
        FUZZ_CHECK(indexMessage(end.index, value) ==
                   "index out of range: " + std::to_string(line.size()) + " string: " + shown + "\n");
    }
    FUZZ_CHECK(ended == (k == line.size()));
    if (ended) {
        FUZZ_CHECK(textOf(folder) == "folder before" && textOf(name) == "name before");
        return 0;
    }
    FUZZ_CHECK(textOf(folder) == line.substr(0, k));
    FUZZ_CHECK(textOf(name) == line.substr(k + 1));
    return 0;
}
