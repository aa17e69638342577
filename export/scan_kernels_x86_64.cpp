// The kernels of x86-64: SSE2, which every x86-64 processor runs, and
// AVX2, thirty-two bytes at a time, for the processors that have it,
// chosen when the program runs. Each compares a block of bytes at once and
// takes the first hit from the compare's bit mask.
//
// The AVX2 walk is one function built for AVX2 that has the shared walk
// and its searches inlined into it (flatten): no other code is built for
// AVX2, so nothing that a processor without it may run holds an AVX2
// instruction.

#include <immintrin.h>

#include <cstdint>

#include "export/scan_kernels.h"
#include "export/scan_run.h"
#include "text/text_mode.h"

namespace {

int firstBit(std::uint32_t mask) { return __builtin_ctz(mask); }

// Past the vector rounds, and where a round could not read its bytes.
const char* findLineStartOrStopByByte(const char* at, const char* end) {
    for (; at < end; ++at)
        if (*at == endOfTextByte || (*at == '\n' && (at + 1 == end || at[1] == 'n'))) return at;
    return end;
}

const char* findLineEndOrStopByByte(const char* at, const char* end) {
    for (; at < end; ++at)
        if (*at == '\n' || *at == endOfTextByte) return at;
    return end;
}

// SSE2: sixty-four bytes a round, four sets of sixteen tested at once. A
// line start's round reads one byte past its bytes (the one after a line
// feed), so its rounds stop before the last byte.
struct Sse2Search {
    static __m128i load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

    static __m128i lineStartsOrStops(const char* at) {
        const __m128i bytes = load(at);
        return _mm_or_si128(
            _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(load(at + 1), _mm_set1_epi8('n'))),
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8(endOfTextByte)));
    }

    static std::uint64_t maskOf(__m128i hits) { return static_cast<std::uint32_t>(_mm_movemask_epi8(hits)); }

    static const char* findLineStartOrStop(const char* from, const char* end) {
        const char* at = from;
        for (; end - at > 64; at += 64) {
            const __m128i hits[4] = {lineStartsOrStops(at), lineStartsOrStops(at + 16), lineStartsOrStops(at + 32),
                                     lineStartsOrStops(at + 48)};
            if (maskOf(_mm_or_si128(_mm_or_si128(hits[0], hits[1]), _mm_or_si128(hits[2], hits[3]))) == 0) continue;
            const std::uint64_t mask =
                maskOf(hits[0]) | maskOf(hits[1]) << 16 | maskOf(hits[2]) << 32 | maskOf(hits[3]) << 48;
            return at + __builtin_ctzll(mask);
        }
        return findLineStartOrStopByByte(at, end);
    }

    static std::uint64_t lineStartMask(const char* at) {
        return maskOf(lineStartsOrStops(at)) | maskOf(lineStartsOrStops(at + 16)) << 16 |
               maskOf(lineStartsOrStops(at + 32)) << 32 | maskOf(lineStartsOrStops(at + 48)) << 48;
    }

    static __m128i lineEndsOrStops16(const char* at) {
        const __m128i bytes = load(at);
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(endOfTextByte)));
    }

    static std::uint32_t lineEndMask(const char* at) {
        return static_cast<std::uint32_t>(maskOf(lineEndsOrStops16(at)) | maskOf(lineEndsOrStops16(at + 16)) << 16);
    }

    static const char* findLineEndOrStop(const char* from, const char* end) {
        const char* at = from;
        for (; end - at >= 16; at += 16) {
            const __m128i bytes = load(at);
            const __m128i hits =
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(endOfTextByte)));
            if (const std::uint64_t mask = maskOf(hits)) return at + __builtin_ctzll(mask);
        }
        return findLineEndOrStopByByte(at, end);
    }
};

// AVX2: sixty-four bytes a round, two sets of thirty-two tested at once,
// then thirty-two, then byte by byte.
struct Avx2Search {
    __attribute__((target("avx2"))) static __m256i load(const char* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }

    __attribute__((target("avx2"))) static __m256i lineStartsOrStops(const char* at) {
        const __m256i bytes = load(at);
        return _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')),
                                                _mm256_cmpeq_epi8(load(at + 1), _mm256_set1_epi8('n'))),
                               _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(endOfTextByte)));
    }

    __attribute__((target("avx2"))) static std::uint32_t maskOf(__m256i hits) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
    }

    __attribute__((target("avx2"))) static const char* findLineStartOrStop(const char* from, const char* end) {
        const char* at = from;
        for (; end - at > 64; at += 64) {
            const __m256i low = lineStartsOrStops(at);
            const __m256i high = lineStartsOrStops(at + 32);
            const __m256i either = _mm256_or_si256(low, high);
            if (_mm256_testz_si256(either, either)) continue;
            const std::uint64_t mask = maskOf(low) | std::uint64_t{maskOf(high)} << 32;
            return at + __builtin_ctzll(mask);
        }
        if (end - at > 32) {
            if (const std::uint32_t mask = maskOf(lineStartsOrStops(at))) return at + firstBit(mask);
            at += 32;
        }
        return findLineStartOrStopByByte(at, end);
    }

    __attribute__((target("avx2"))) static std::uint64_t lineStartMask(const char* at) {
        return maskOf(lineStartsOrStops(at)) | std::uint64_t{maskOf(lineStartsOrStops(at + 32))} << 32;
    }

    __attribute__((target("avx2"))) static std::uint32_t lineEndMask(const char* at) {
        const __m256i bytes = load(at);
        return maskOf(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')),
                                      _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(endOfTextByte))));
    }

    __attribute__((target("avx2"))) static const char* findLineEndOrStop(const char* from, const char* end) {
        const char* at = from;
        for (; end - at >= 32; at += 32) {
            const __m256i bytes = load(at);
            const __m256i hits = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')),
                                                 _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(endOfTextByte)));
            if (const std::uint32_t mask = maskOf(hits)) return at + firstBit(mask);
        }
        return findLineEndOrStopByByte(at, end);
    }
};

void takeRunSse2(ScanState& state, const char* begin, const char* end, TextWriter& output) {
    takeRun<Sse2Search>(state, begin, end, output);
}

__attribute__((target("avx2"), flatten)) void takeRunAvx2(ScanState& state, const char* begin, const char* end,
                                                           TextWriter& output) {
    takeRun<Avx2Search>(state, begin, end, output);
}

bool alwaysUsable() { return true; }
bool avx2Usable() { return __builtin_cpu_supports("avx2"); }

const ScanKernel kernels[] = {
    {"portable", alwaysUsable, takeRunPortably},
    {"sse2", alwaysUsable, takeRunSse2},
    {"avx2", avx2Usable, takeRunAvx2},
};

}  // namespace

std::span<const ScanKernel> scanKernels() { return kernels; }

const ScanKernel& bestScanKernel() {
    static const ScanKernel& best = avx2Usable() ? kernels[2] : kernels[1];
    return best;
}
