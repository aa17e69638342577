#pragma once
// A scratch working directory for tests that touch files: created fresh,
// made current, and removed with everything in it afterwards.

#include <filesystem>
#include <string>

#include "system/system.h"
#include "streams/textstream.h"

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// Whole-file helpers; paths are relative to the current directory.
void writeBytes(const std::filesystem::path& path, const std::string& bytes);
std::string readBytes(const std::filesystem::path& path);

// A path as the program hands it to the system.
std::string systemForm(const char* path);

// The system's reason for a path that does not exist, as errorText gives it.
std::string reasonForMissing(const char* path);

// What one export did: its result and what it printed on each stream.
struct Export {
    bool ok;
    std::string out;
    std::string err;
};
// One export from the data root "data\" below the current folder, through
// system (or a real one), with the console captured.
Export runExport(const char* folder, const char* name, System& system);
Export runExport(const char* folder, const char* name);

// Sets an environment variable for one scope, or removes it (nullptr), and
// puts back what was there before (test_support_posix.cpp, _win32.cpp).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// The two below are inline so that the fuzz targets, which link neither
// GoogleTest nor this file's .cpp, share them.

// What text mode makes of raw bytes: CR LF becomes LF, a lone CR stays,
// and 0x1A ends the input.
inline std::string textModeOf(const std::string& raw) {
    std::string text;
    for (std::size_t i = 0; i < raw.size() && raw[i] != '\x1A'; ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text += raw[i];
    }
    return text;
}

// Takes the four non-whitespace characters of the kind probe, as an
// export does before it scans.
inline void takeKindProbe(TextStream& input) {
    char c;
    for (int i = 0; i < 4; ++i) input.getSkippingWhitespace(c);
}
