#pragma once
// What went wrong during one export. The lines are held back until the
// export's console line is finished, then written to standard error.

#include <string>

class apstring;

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
