#pragma once
// The walk of the nickname scan over one run of text, written once for
// every kernel (scan_kernels.h): each kernel file instantiates it with its
// own byte searches, which the compiler then builds into it. Search gives
//
//   findLineStartOrStop(from, end): the first byte in [from, end) that is
//     a 0x1A, or a line feed that is followed by an "n" or is the last
//     byte (what follows it is not read yet); end if there is none;
//   findLineEndOrStop(from, end): the first line feed or 0x1A in
//     [from, end), or end;
//
// and, where the processor hands out a compare's bits at once (x86-64),
//
//   lineStartMask(at): a bit mask of the 64 bytes from at on, bit i
//     set where at[i] is a 0x1A, or a line feed followed by an "n" (so it
//     reads 65 bytes);
//   lineEndMask(at): a bit mask of the 32 bytes from at on, bit i set
//     where at[i] is a line feed or a 0x1A;
//
// with which the walk takes whole chunks in rounds (takeRounds). The
// portable kernel has no cheap way to gather a compare's bits, and
// searches from each hit to the next.
//
// A kernel file instantiates it with a Search of its own (in an unnamed
// namespace), so that each copy stays within its file.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "export/scan_kernels.h"
#include "streams/textstream.h"
#include "text/text_mode.h"

namespace scan_run {

constexpr char prefix[] = "nickname = ";
constexpr std::ptrdiff_t prefixLength = sizeof prefix - 1;

// Whether the prefix starts at `at`: two loads and no branch.
inline bool isPrefix(const char* at) {
    std::uint64_t head;
    std::uint32_t tail;
    std::memcpy(&head, at, sizeof head);
    std::memcpy(&tail, at + prefixLength - sizeof tail, sizeof tail);
    std::uint64_t wantHead;
    std::uint32_t wantTail;
    std::memcpy(&wantHead, prefix, sizeof wantHead);
    std::memcpy(&wantTail, prefix + prefixLength - sizeof wantTail, sizeof wantTail);
    return ((head ^ wantHead) | (tail ^ wantTail)) == 0;
}

// The rounds of takeRounds: 64 bytes each, in chunks of 4 KiB. A round
// reads at most roundReach bytes from its start: the 65 of its mask, and
// for a nickname line that starts at its last byte the prefix and the 32
// bytes after it.
constexpr std::ptrdiff_t round = 64;
constexpr std::ptrdiff_t chunk = 4096;
constexpr std::ptrdiff_t roundReach = round + 1 + prefixLength + 32;

}  // namespace scan_run

// Takes the text from p on in chunks of 64-byte rounds, as long as a
// round has all it reads in [p, end). Each chunk is taken in two passes:
// the first notes where each round's hits are, with no branch that tells
// a round with a hit from one without (at about one nickname line in 200
// bytes, a branch the processor could not foresee); the second takes the
// hits one after another. A nickname line goes out there and then: a
// value that ends within 32 bytes in one fixed-size copy, a longer one
// found by the search. There are no hits inside a value, and the line
// feed that ends one is a hit when the next line is a nickname line too.
// Returns where it stopped: at a 0x1A, or at the line feed before a
// nickname line whose value the run may cut, left to the step-by-step
// walk; else at the first byte no round looked at.
template <class Search>
const char* takeRounds(const char* p, const char* const end, TextWriter& output) {
    using scan_run::prefixLength;
    using scan_run::round;
    std::uint16_t hits[scan_run::chunk];
    // The short values, each with a CR LF, gathered here before they go
    // to the writer in one run, so that where the next goes stays in a
    // register.
    char lines[4096];
    std::size_t used = 0;
    while (end - p >= scan_run::roundReach) {
        const std::ptrdiff_t length = std::min(scan_run::chunk, (end - p - scan_run::roundReach) / round * round + round);
        // The first pass: the lowest hit of each round is noted whether
        // there is one or not (with none, a byte of the round, not
        // counted); the top bit set spares the count a test for zero.
        std::size_t count = 0;
        for (std::ptrdiff_t at = 0; at < length; at += round) {
            std::uint64_t mask = Search::lineStartMask(p + at);
            hits[count] = static_cast<std::uint16_t>(at + std::countr_zero(mask | std::uint64_t{1} << 63));
            count += mask != 0;
            mask &= mask - 1;
            while (mask != 0) {
                hits[count++] = static_cast<std::uint16_t>(at + std::countr_zero(mask));
                mask &= mask - 1;
            }
        }
        // The second.
        for (std::size_t i = 0; i < count; ++i) {
            const char* const hit = p + hits[i];
            if (*hit == endOfTextByte) {
                output.writeRun(lines, used);
                return hit;
            }
            if (!scan_run::isPrefix(hit + 1)) continue;
            const char* const value = hit + 1 + prefixLength;
            const std::uint32_t stops = Search::lineEndMask(value);
            const char* const lineFeed = value + std::countr_zero(stops | std::uint32_t{1} << 31);
            if (*lineFeed == '\n') [[likely]] {
                // 32 bytes copied, of which the value's text (at most 31)
                // is kept, and a CR LF after it. The byte before the line
                // feed is the prefix's last when the value is empty.
                const std::size_t text = static_cast<std::size_t>(beforeLineEnd(lineFeed) - value);
                if (used > sizeof lines - (32 + crLfLength)) {
                    output.writeRun(lines, used);
                    used = 0;
                }
                std::memcpy(lines + used, value, 32);
                std::memcpy(lines + used + text, crLf, crLfLength);
                used += text + crLfLength;
                continue;
            }
            // A longer value, or a 0x1A in it.
            output.writeRun(lines, used);
            used = 0;
            const char* const longLineFeed = Search::findLineEndOrStop(value, end);
            if (longLineFeed == end || *longLineFeed == endOfTextByte) return hit;
            const char* const valueEnd = beforeLineEnd(value, longLineFeed);
            output.writeRun(value, static_cast<std::size_t>(valueEnd - value));
            output.endLine();
        }
        p += length;
    }
    output.writeRun(lines, used);
    return p;
}

// From inside a line (or at a line feed) on to the next line that may be
// a nickname line; nickname lines that stand whole in the run, as nearly
// all do, are taken there and then, the search going on from the line feed
// that ends each. Stops at the end of the run, at a 0x1A, or at a line
// whose prefix or value the run may cut, which the walk then takes step
// by step; place tells which.
template <class Search>
const char* takeWholeLines(const char* p, const char* const end, ScanState::Place& place, TextWriter& output) {
    using Place = ScanState::Place;
    using scan_run::prefix;
    using scan_run::prefixLength;
    for (;;) {
        if constexpr (requires { Search::lineStartMask(p); }) p = takeRounds<Search>(p, end, output);
        const char* const hit = Search::findLineStartOrStop(p, end);
        if (hit == end) return end;
        if (*hit == endOfTextByte) {
            place = Place::stopped;
            return end;
        }
        const char* const line = hit + 1;
        if (end - line < prefixLength) {
            place = Place::lineStart;
            return line;
        }
        if (std::memcmp(line, prefix, prefixLength) != 0) {
            p = line;
            continue;
        }
        const char* const value = line + prefixLength;
        const char* const lineFeed = Search::findLineEndOrStop(value, end);
        if (lineFeed == end || *lineFeed == endOfTextByte) {
            place = Place::inValue;
            return value;
        }
        // A short value goes out in one fixed-size copy, with the CR LF
        // that ends it in the text or with one of the output's own.
        const bool endsInCrLf = beforeLineEnd(value, lineFeed) < lineFeed;
        const std::size_t written = static_cast<std::size_t>(lineFeed - value) + (endsInCrLf ? 1 : 0);
        if (written <= TextWriter::shortRun && end - value >= static_cast<std::ptrdiff_t>(TextWriter::shortRun)) {
            output.writeShortRun(value, written);
        } else {
            output.writeRun(value, written);
        }
        if (!endsInCrLf) output.endLine();
        p = lineFeed;  // the next line may be a nickname line too
    }
}

template <class Search>
void takeRun(ScanState& state, const char* p, const char* const end, TextWriter& output) {
    using Place = ScanState::Place;
    using scan_run::prefix;
    using scan_run::prefixLength;
    Place place = state.place;
    std::ptrdiff_t matched = state.matched;
    while (p < end && place != Place::stopped) {
        switch (place) {
        case Place::lineStart:
            // The prefix whole when the run holds it, else bit by bit: the
            // end of a run may cut it.
            if (matched == 0 && end - p >= prefixLength) {
                if (std::memcmp(p, prefix, prefixLength) == 0) {
                    p += prefixLength;
                    place = Place::inValue;
                } else {
                    place = Place::inLine;  // this byte, maybe a line feed, is looked at again
                }
                break;
            }
            while (p < end && matched < prefixLength && *p == prefix[matched]) {
                ++p;
                ++matched;
            }
            if (matched == prefixLength)
                place = Place::inValue;
            else if (p < end)
                place = Place::inLine;
            break;
        case Place::inLine:
            p = takeWholeLines<Search>(p, end, place, output);
            matched = 0;
            break;
        case Place::inValue: {
            // A CR LF pair never stands across two runs: a run without a
            // line end is the value's all through, and a CR LF that ends
            // the value goes out with it, as the line end the output wants.
            const char* const hit = Search::findLineEndOrStop(p, end);
            if (hit == end) {
                output.writeRun(p, static_cast<std::size_t>(end - p));
                p = end;
            } else if (*hit == endOfTextByte) {
                output.writeRun(p, static_cast<std::size_t>(hit - p));
                output.endLine();
                place = Place::stopped;
            } else {
                if (beforeLineEnd(p, hit) < hit) {
                    output.writeRun(p, static_cast<std::size_t>(hit + 1 - p));
                } else {
                    output.writeRun(p, static_cast<std::size_t>(hit - p));
                    output.endLine();
                }
                p = hit + 1;
                place = Place::lineStart;
                matched = 0;
            }
            break;
        }
        case Place::stopped:
            break;
        }
    }
    state.place = place;
    state.matched = matched;
}
