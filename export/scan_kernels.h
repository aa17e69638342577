#pragma once
// The nickname scan's walk over a run of text, built once for each byte
// search it may use: a portable one for every processor and, where the
// architecture has wider vector instructions that not every processor of
// it runs, faster ones chosen when the program runs. Each kernel is the
// whole walk with its searches built in, so that the choice costs one call
// a run and not one a line.
//
// The searches treat a byte 0x1A as the end of the text, so that the scan
// finds it in the same pass as the lines it wants and the text stream need
// not look through each block for it first.

#include <cstddef>
#include <span>

class TextWriter;

// Where the scan stands between two runs of text.
struct ScanState {
    enum class Place {
        lineStart,  // at the start of a line, `matched` bytes of the prefix seen
        inLine,     // inside a line that is not a nickname line
        inValue,    // inside a value, part of which may be written already
        stopped,    // at a 0x1A: the text has ended
    };
    Place place = Place::lineStart;
    std::ptrdiff_t matched = 0;
};

struct ScanKernel {
    const char* name;
    // Whether this processor runs the kernel.
    bool (*usable)();
    // Takes one run of text, up to its end or a 0x1A, writing the values
    // found to output.
    void (*take)(ScanState& state, const char* begin, const char* end, TextWriter& output);
};

// Every kernel built for this architecture, the portable one first; the
// tests hold each usable one to the same cases.
std::span<const ScanKernel> scanKernels();

// The fastest usable kernel, chosen on the first call.
const ScanKernel& bestScanKernel();

// The portable kernel's walk, which every build has.
void takeRunPortably(ScanState& state, const char* begin, const char* end, TextWriter& output);
