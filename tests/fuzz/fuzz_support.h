#pragma once
// Helpers for the fuzz targets: scratch files per process, and a check
// that aborts (which the fuzzer reports) when a model and the code differ.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <signal.h>
#include <unistd.h>

#include "test_support.h"  // textModeOf, takeKindProbe

// Where the targets' scratch files and folders go: BRANNOWAY_FUZZ_SCRATCH
// when set; else in memory (/dev/shm) where the system has such a place,
// since the targets make some for every input and a disk's file changes
// cost up to milliseconds each; else the system's temporary folder.
// What processes that are gone left there (a crash skips the clean-up) is
// removed when the first path is asked for.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        std::error_code error;
        const char* chosen = std::getenv("BRANNOWAY_FUZZ_SCRATCH");
        const std::string place = chosen != nullptr && *chosen != '\0'         ? std::string(chosen)
                                  : std::filesystem::is_directory("/dev/shm") ? std::string("/dev/shm")
                                                                               : std::filesystem::temp_directory_path(error).string();
        for (const auto& entry : std::filesystem::directory_iterator(place, error)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("brannoway-fuzz-")) continue;
            const long pid = std::strtol(name.c_str() + 15, nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entry.path(), error);
        }
        return place;
    }();
    return folder;
}

inline std::string scratchPath(const char* what) {
    return scratchFolder() + "/brannoway-fuzz-" + std::to_string(::getpid()) + "-" + what;
}

inline void writeWhole(const std::string& path, const std::string& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) std::abort();
}

inline std::string readWhole(const std::string& path) {
    std::string bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) std::abort();
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) bytes.append(block, got);
    std::fclose(in);
    return bytes;
}

#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                            \
        }                                                                            \
    } while (false)

inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
