/*
 * Quotes one argument for a command line and splits the program's own line. Both walk the text
 * once, holding back a run of backslashes as a count until the next character decides how many to
 * write. They are not inverses: splitting drops every quote, so an argument holding one comes back
 * changed.
 */
#include "system/command_line.h"

std::string quotedArgument(const std::string& argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only in front of a quote.
        const std::size_t copies = c == '"' ? 2 * backslashes + 1 : backslashes;
        quoted.append(copies, '\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where the arguments start: after the program's name and the blanks that
// follow it.
std::size_t argumentsStart(const std::string& line) {
    std::size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        const std::size_t closing = line.find('"', 1);
        // An unclosed quote makes the whole line the name, leaving no arguments.
        at = closing == std::string::npos ? line.size() : closing + 1;
    } else {
        while (at < line.size() && !isBlank(line[at])) ++at;
    }
    while (at < line.size() && isBlank(line[at])) ++at;
    return at;
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::string argument;
    bool inArgument = false;  // also for an argument that is only "" so far
    bool quoted = false;
    std::size_t backslashes = 0;
    for (std::size_t i = argumentsStart(commandLine); i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '\\') {
            ++backslashes;
            inArgument = true;
            continue;
        }
        if (c == '"') {
            // Rounds up: one or two backslashes give one, three give two.
            argument.append((backslashes + 1) / 2, '\\');
            backslashes = 0;
            quoted = !quoted;
            inArgument = true;
            continue;
        }
        argument.append(backslashes, '\\');
        backslashes = 0;
        if (isBlank(c) && !quoted) {
            if (inArgument) arguments.push_back(std::move(argument));
            // A moved-from string has unspecified content, so it is cleared before reuse.
            argument.clear();
            inArgument = false;
            continue;
        }
        argument += c;
        inArgument = true;
    }
    argument.append(backslashes, '\\');
    if (inArgument) arguments.push_back(std::move(argument));
    return arguments;
}
