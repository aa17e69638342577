// The Windows command line split into arguments, held to a plain model of
// the C runtime's rules for every line the two readings agree on: no quote
// escaped by an odd run of backslashes, no two quotes side by side. On any
// line no argument holds a quote, and arguments written by quotedArgument
// (without quotes of their own) come back as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/command_line.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where the arguments start: the program's name is read in quotes up to the
// next quote, or up to the first blank.
std::size_t afterProgramName(const std::string& line) {
    if (!line.empty() && line[0] == '"') {
        const std::size_t closing = line.find('"', 1);
        return closing == std::string::npos ? line.size() : closing + 1;
    }
    std::size_t at = 0;
    while (at < line.size() && !isBlank(line[at])) ++at;
    return at;
}

// Whether the line is one on which the C runtime's reading and ours agree.
bool modelKnows(const std::string& line) {
    std::size_t backslashes = 0;
    for (std::size_t i = afterProgramName(line); i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++backslashes;
            continue;
        }
        if (line[i] == '"' && (backslashes % 2 == 1 || (i + 1 < line.size() && line[i + 1] == '"'))) return false;
        backslashes = 0;
    }
    return true;
}

// The C runtime's rules on such a line: blanks outside quotes separate
// arguments; a quote opens or closes quoting; 2n backslashes before a quote
// are n backslashes, and elsewhere every backslash stands as it is.
std::vector<std::string> modelSplit(const std::string& line) {
    std::vector<std::string> arguments;
    std::string argument;
    bool started = false;
    bool quoted = false;
    std::size_t i = afterProgramName(line);
    while (i < line.size()) {
        if (line[i] == '\\') {
            std::size_t end = i;
            while (end < line.size() && line[end] == '\\') ++end;
            const bool beforeQuote = end < line.size() && line[end] == '"';
            argument.append(beforeQuote ? (end - i) / 2 : end - i, '\\');
            started = true;
            i = end;
        } else if (line[i] == '"') {
            quoted = !quoted;
            started = true;
            ++i;
        } else if (isBlank(line[i]) && !quoted) {
            if (started) arguments.push_back(argument);
            argument.clear();
            started = false;
            ++i;
        } else {
            argument += line[i++];
            started = true;
        }
    }
    if (started) arguments.push_back(argument);
    return arguments;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = splitCommandLine(line);
    for (const std::string& argument : arguments) check(argument.find('"') == std::string::npos);
    if (modelKnows(line)) check(arguments == modelSplit(line));

    // The input's pieces between NUL bytes, without their quotes, as
    // arguments written by quotedArgument after a program's name.
    std::vector<std::string> written;
    std::string commandLine = "\"C:\\Program Files\\brannoway.exe\"";
    std::string piece;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            written.push_back(piece);
            commandLine += ' ' + quotedArgument(piece);
            piece.clear();
        } else if (data[i] != '"') {
            piece += static_cast<char>(data[i]);
        }
    }
    check(splitCommandLine(commandLine) == written);
    return 0;
}
