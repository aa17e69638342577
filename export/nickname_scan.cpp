#include "export/nickname_scan.h"

#include "export/scan_kernels.h"
#include "streams/textstream.h"

void scanNicknames(TextStream& input, TextWriter& output) { scanNicknames(input, output, bestScanKernel()); }

void scanNicknames(TextStream& input, TextWriter& output, const ScanKernel& kernel) {
    // The scan looks at every byte anyway, and stops at a 0x1A itself.
    input.keepEndOfTextBytes();
    ScanState state;  // the probe left the stream at the start of a line
    const char* begin;
    const char* end;
    while (state.place != ScanState::Place::stopped && input.nextRun(begin, end)) kernel.take(state, begin, end, output);
    // The last line's value, if the text ended in one, still wants its line end.
    if (state.place == ScanState::Place::inValue) output.endLine();
}
