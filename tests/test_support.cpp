/*
 * Gives tests a throwaway working directory, byte-exact file reads and writes, and one-call
 * exports with captured output. A ScratchDir changes the current directory of the whole process,
 * so relative paths given to the other helpers land inside it while it lives. Nested ones must end
 * in reverse order, as each goes back to the directory it found.
 */
#include "test_support.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "export/exporter.h"
#include "streams/messages.h"
#include "system/system.h"
#include "text/apstring.h"
#include "system/path_map.h"
#include "system/files.h"


ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
    // A fresh folder of our own: create_directory fails on one that exists.
    static std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path candidate = temp / ("brannoway-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            break;
        }
        // Attempts 0 to 100 allow 101 names; failures other than a taken name throw from
        // create_directory at once.
        if (attempt == 100) throw std::runtime_error("cannot make a scratch folder in " + temp.string());
    }
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    // Leaves the folder first, since Windows will not remove a process's current directory.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    // A bare file name has no parent, and create_directories would fail on an empty path.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string systemForm(const char* path) {
    System system;
    return PathMap(system).map(path).bytes();
}

std::string reasonForMissing(const char* path) {
    System system;
    const Opened opened = system.openForReading(PathMap(system).map(path));
    // A path that opens has no reason to give, so a wrong assumption in the test stops here.
    if (opened.error == 0) throw std::runtime_error(std::string(path) + " exists");
    return errorText(opened.error);
}

Export runExport(const char* folder, const char* name) {
    System system;
    return runExport(folder, name, system);
}

Export runExport(const char* folder, const char* name, System& system) {
    Messages messages = Messages::capturing();
    const ProtectedFiles none(system);
    PathMap paths(system);
    // The game folder sits below the scratch directory.
    Exporter exporter(paths.map("data\\"), paths, messages, none, system);
    // Runs before the result is built, so that out() and err() hold all it printed.
    const bool ok = exporter.exportFile(folder, name);
    return {ok, messages.out(), messages.err()};
}
