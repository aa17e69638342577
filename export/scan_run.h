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
#include "text/textstream.h"

namespace scan_run {

constexpr char prefix[] = "nickname = ";
constexpr std::ptrdiff_t prefixLength = sizeof prefix - 1;
constexpr char endOfText = 0x1A;

}  // namespace scan_run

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
        case Place::inLine: {
            // On to the next line that may be a nickname line.
            const char* const hit = Search::findLineStartOrStop(p, end);
            if (hit == end) {
                p = end;
            } else if (*hit == endOfText) {
                place = Place::stopped;
            } else {
                p = hit + 1;
                place = Place::lineStart;
                matched = 0;
            }
            break;
        }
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
