#pragma once
// Helpers for the fuzz targets: a scratch file per process, and a check
// that aborts (which the fuzzer reports) when a model and the code differ.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "test_support.h"  // textModeOf, takeKindProbe

inline std::string scratchPath(const char* what) {
    return "/tmp/brannoway-fuzz-" + std::to_string(::getpid()) + "-" + what;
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
