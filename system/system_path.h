#pragma once
// A path in the system's own form, as open() or CreateFileW is given it:
// on Linux with slashes and a drive already mapped into the Wine prefix,
// on Windows as the program built it. The game's paths (apstring, with
// backslashes and drives) become one in a single place, PathMap; the file
// primitives take only this type and never map again.

#include <string>
#include <string_view>
#include <utility>

#include "text/apstring.h"

class SystemPath {
public:
    SystemPath() = default;
    // Bytes already in the system's form. A literal such as "filelist.txt"
    // or "out.txt" is the same in both forms.
    SystemPath(const char* path) : path_(path) {}  // NOLINT(google-explicit-constructor)
    explicit SystemPath(std::string path) : path_(std::move(path)) {}

    const std::string& bytes() const { return path_; }
    const char* c_str() const { return path_.c_str(); }
    bool empty() const { return path_.empty(); }
    // Holds a NUL byte, which the system would take for the path's end:
    // the primitives refuse such a path.
    bool holdsNul() const { return path_.find('\0') != std::string::npos; }

    // The same path with text appended ("<input>.txt").
    SystemPath operator+(std::string_view tail) const { return SystemPath(path_ + std::string(tail)); }

    // As messages show it.
    apstring shown() const {
        apstring text;
        text.appendChars(path_);
        return text;
    }

    friend bool operator==(const SystemPath&, const SystemPath&) = default;

private:
    std::string path_;
};
