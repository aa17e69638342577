#include "export/nickname_scan.h"

#include <cstdint>
#include <cstring>

#include "text/textstream.h"

namespace {

constexpr char prefix[] = "nickname = ";
constexpr std::size_t prefixLength = sizeof prefix - 1;

// Sixteen bytes compared at once; the compiler makes SSE2 or NEON of it.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 load16(const char* at) {
    Bytes16 bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

bool anySet(Bytes16 mask) {
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The first line feed in [from, end) that is followed by the prefix's first
// letter and then by the whole prefix, or nullptr. A line feed among the
// last prefixLength bytes is never taken: its line is not complete here.
const char* findNicknameLine(const char* from, const char* end) {
    if (end - from < static_cast<std::ptrdiff_t>(prefixLength + 1)) return nullptr;
    const char* const last = end - prefixLength - 1;  // the last place a whole match can start
    const char* at = from;
    // Sixty-four bytes a round with one test, since a line feed followed by
    // an "n" is rare; the sixteen bytes that hold one are looked at closely.
    for (; at + 64 <= last; at += 64) {
        Bytes16 candidates[4];
        for (std::ptrdiff_t k = 0; k < 4; ++k)
            candidates[k] = (load16(at + 16 * k) == '\n') & (load16(at + 16 * k + 1) == 'n');
        if (!anySet(candidates[0] | candidates[1] | candidates[2] | candidates[3])) continue;
        for (std::ptrdiff_t k = 0; k < 4; ++k) {
            if (!anySet(candidates[k])) continue;
            for (const char* p = at + 16 * k; p < at + 16 * k + 16; ++p)
                if (p[0] == '\n' && std::memcmp(p + 1, prefix, prefixLength) == 0) return p;
        }
    }
    for (; at <= last; ++at)
        if (at[0] == '\n' && std::memcmp(at + 1, prefix, prefixLength) == 0) return at;
    return nullptr;
}

// Where the scan stands between two blocks.
enum class Place {
    lineStart,  // at the start of a line, `matched` bytes of the prefix seen
    inLine,     // inside a line that is not a nickname line
    inValue,    // inside a value, part of which may be written already
};

}  // namespace

void scanNicknames(TextStream& input, TextWriter& output) {
    Place place = Place::lineStart;  // the probe left us at the start of a line
    std::size_t matched = 0;
    const char* p;
    const char* end;
    while (input.nextRun(p, end)) {
        while (p < end) {
            switch (place) {
            case Place::lineStart:
                // The prefix bit by bit: it may be cut by the end of a block.
                while (p < end && matched < prefixLength && *p == prefix[matched]) {
                    ++p;
                    ++matched;
                }
                if (matched == prefixLength) {
                    place = Place::inValue;
                } else if (p < end) {
                    place = Place::inLine;  // this byte, maybe a line feed, is looked at again
                }
                break;
            case Place::inLine:
                if (const char* hit = findNicknameLine(p, end)) {
                    p = hit + 1 + prefixLength;
                    place = Place::inValue;
                    break;
                }
                // No whole match here; a line that starts among the last
                // bytes may still be one, finished by the next block.
                {
                    const char* tail = end - p > static_cast<std::ptrdiff_t>(prefixLength) ? end - prefixLength : p;
                    // The last line feed among them, if any, starts that line.
                    const char* lineStart = end;
                    while (lineStart > tail && lineStart[-1] != '\n') --lineStart;
                    if (lineStart > tail) {
                        place = Place::lineStart;
                        matched = 0;
                        p = lineStart;
                    } else {
                        p = end;
                    }
                }
                break;
            case Place::inValue: {
                const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
                if (!hit) {
                    // A CR LF pair never stands across two runs: this run
                    // holds no line end, so all of it is the value's.
                    output.writeRun(p, static_cast<std::size_t>(end - p));
                    p = end;
                    break;
                }
                const char* lineFeed = static_cast<const char*>(hit);
                const char* valueEnd = TextStream::textEnd(p, lineFeed);
                output.writeRun(p, static_cast<std::size_t>(valueEnd - p));
                output.endLine();
                p = lineFeed + 1;
                place = Place::lineStart;
                matched = 0;
                break;
            }
            }
        }
    }
    if (place == Place::inValue) output.endLine();  // the last line had no line end
}
