// One file's export: the kind probe and then the fast scan, with each
// kernel this processor runs, against the line-by-line scan and against a
// plain model of the probe and the nickname line rule, with reads of the
// size the fuzzer picks.

#include "export/nickname_scan.h"
#include "export/scan_kernels.h"
#include "fuzz_support.h"
#include "reference_scan.h"
#include "streams/textstream.h"

namespace {

template <class Scan>
std::string exported(Scan scan, const std::string& in, std::size_t blockSize) {
    System system;
    const std::string out = scratchPath("out");
    TextStream input(in.c_str(), system, blockSize);
    takeKindProbe(input);
    {
        TextWriter output(out.c_str(), system);
        scan(input, output);
        FUZZ_CHECK(output.close() == 0);
    }
    return readWhole(out);
}

// The probe takes four non-whitespace characters; then every line that
// starts with the prefix gives the rest of it.
std::string model(const std::string& raw) {
    const std::string text = textModeOf(raw);
    std::size_t at = 0;
    for (int taken = 0; taken < 4 && at < text.size(); ++at)
        if (!isSpace(text[at])) ++taken;
    std::string written;
    const std::string prefix = "nickname = ";
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.compare(0, prefix.size(), prefix) == 0) written += line.substr(prefix.size()) + "\r\n";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t blockSize = 2 + data[0] % 80;
    const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string in = scratchPath("in");
    writeWhole(in, raw);
    const std::string expected = model(raw);
    for (const ScanKernel& kernel : scanKernels()) {
        if (!kernel.usable()) continue;
        const auto scan = [&](TextStream& input, TextWriter& output) { scanNicknames(input, output, kernel); };
        FUZZ_CHECK(exported(scan, in, blockSize) == expected);
        FUZZ_CHECK(exported(scan, in, TextStream::defaultBlockSize) == expected);
    }
    FUZZ_CHECK(exported(scanNicknamesByLine, in, blockSize) == expected);
    return 0;
}
