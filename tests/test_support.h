#pragma once
// A scratch working directory for tests that touch files: created fresh,
// made current, and removed with everything in it afterwards.

#include <filesystem>
#include <string>

#include "text/system.h"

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
// system (by default the real one), with the console captured.
Export runExport(const char* folder, const char* name, System& system = theSystem());
