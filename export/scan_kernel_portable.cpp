// The portable kernel: sixteen bytes compared at once with the vector
// extensions of GCC and Clang, which make SSE2 or NEON of it, or plain
// code where the processor has neither.

#include <cstdint>
#include <cstring>

#include "export/scan_kernels.h"
#include "export/scan_run.h"
#include "text/text_mode.h"

namespace {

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

bool startsLineOrStops(const char* at, const char* end) {
    return *at == endOfTextByte || (*at == '\n' && (at + 1 == end || at[1] == 'n'));
}

bool endsLineOrStops(char c) { return c == '\n' || c == endOfTextByte; }

struct PortableSearch {
    // Sixty-four bytes a round with one test, as what is looked for is
    // rare; the sixteen bytes that hold a hit are then looked at one by
    // one. A round reads one byte past its sixty-four, so the rounds stop
    // before the last byte.
    static const char* findLineStartOrStop(const char* from, const char* end) {
        const char* at = from;
        for (; end - at > 64; at += 64) {
            Bytes16 hits[4];
            for (std::ptrdiff_t k = 0; k < 4; ++k) {
                const Bytes16 bytes = load16(at + 16 * k);
                hits[k] = ((bytes == '\n') & (load16(at + 16 * k + 1) == 'n')) | (bytes == endOfTextByte);
            }
            if (!anySet(hits[0] | hits[1] | hits[2] | hits[3])) continue;
            for (std::ptrdiff_t k = 0; k < 4; ++k) {
                if (!anySet(hits[k])) continue;
                for (const char* p = at + 16 * k;; ++p)
                    if (startsLineOrStops(p, end)) return p;
            }
        }
        for (; at < end; ++at)
            if (startsLineOrStops(at, end)) return at;
        return end;
    }

    static const char* findLineEndOrStop(const char* from, const char* end) {
        const char* at = from;
        for (; end - at >= 16; at += 16) {
            const Bytes16 bytes = load16(at);
            if (!anySet((bytes == '\n') | (bytes == endOfTextByte))) continue;
            for (const char* p = at;; ++p)
                if (endsLineOrStops(*p)) return p;
        }
        for (; at < end; ++at)
            if (endsLineOrStops(*at)) return at;
        return end;
    }
};

}  // namespace

void takeRunPortably(ScanState& state, const char* begin, const char* end, TextWriter& output) {
    takeRun<PortableSearch>(state, begin, end, output);
}
