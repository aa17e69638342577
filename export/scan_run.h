#pragma once
// The walk of the nickname scan over one run of text, written once for
// every kernel (scan_kernels.h): each kernel file instantiates it with its
// own byte searches, which the compiler then builds into it. Search gives
//
//   findLineStartOrStop(from, end): the first byte in [from, end) that is
//     a 0x1A, or a line feed that is followed by an "n" or is the last
//     byte (what follows it is not read yet); end if there is none;
//   findLineEndOrStop(from, end): the first line feed or 0x1A in
//     [from, end), or end.
//
// A kernel file instantiates it with a Search of its own (in an unnamed
// namespace), so that each copy stays within its file.

#include <cstring>

#include "export/scan_kernels.h"
#include "streams/textstream.h"

namespace scan_run {

constexpr char prefix[] = "nickname = ";
constexpr std::ptrdiff_t prefixLength = sizeof prefix - 1;
constexpr char endOfText = 0x1A;

}  // namespace scan_run

// From inside a line (or at a line feed) on to the next line that may be
// a nickname line; nickname lines that stand whole in the run, as nearly
// all do, are taken there and then, the search going on from the line feed
// that ends each. Stops at the end of the run, at a 0x1A, or at a line
// whose prefix or value the run may cut, which the walk then takes step
// by step; place tells which.
template <class Search>
const char* takeWholeLines(const char* p, const char* const end, ScanState::Place& place, TextWriter& output) {
    using Place = ScanState::Place;
    using scan_run::endOfText;
    using scan_run::prefix;
    using scan_run::prefixLength;
    for (;;) {
        const char* const hit = Search::findLineStartOrStop(p, end);
        if (hit == end) return end;
        if (*hit == endOfText) {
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
        if (lineFeed == end || *lineFeed == endOfText) {
            place = Place::inValue;
            return value;
        }
        // A short value goes out in one fixed-size copy, with the CR LF
        // that ends it in the text or with one of the output's own.
        const bool crLf = TextStream::textEnd(value, lineFeed) < lineFeed;
        const std::size_t written = static_cast<std::size_t>(lineFeed - value) + (crLf ? 1 : 0);
        if (written <= TextWriter::shortRun && end - value >= static_cast<std::ptrdiff_t>(TextWriter::shortRun)) {
            output.writeShortRun(value, written);
        } else {
            output.writeRun(value, written);
        }
        if (!crLf) output.endLine();
        p = lineFeed;  // the next line may be a nickname line too
    }
}

template <class Search>
void takeRun(ScanState& state, const char* p, const char* const end, TextWriter& output) {
    using Place = ScanState::Place;
    using scan_run::endOfText;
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
            } else if (*hit == endOfText) {
                output.writeRun(p, static_cast<std::size_t>(hit - p));
                output.endLine();
                place = Place::stopped;
            } else {
                if (TextStream::textEnd(p, hit) < hit) {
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
