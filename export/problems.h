#pragma once
// What went wrong during one export. The lines are held back until the
// export's console line is finished, then written to standard error.

#include <string>
#include <string_view>

class apstring;

// "brannoway: " + message + a line end, with every control byte of the
// message shown as an escape (\r, \t, \x1b, ...): a name read from a list
// or typed cannot move the cursor or command the terminal.
std::string problemLine(std::string_view message);

// Writes problemLine(message) to standard error, after what standard
// output holds so far, so that the console reads in order.
void reportProblem(std::string_view message);

class Problems {
public:
    // Adds `brannoway: <what> "<path>": <reason>`.
    void add(const char* what, const apstring& path, const std::string& reason);
    bool any() const { return !lines_.empty(); }
    // Flushes standard output first, so that the console reads in order.
    void print() const;

private:
    std::string lines_;
};
