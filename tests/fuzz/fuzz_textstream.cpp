// The text stream's reads (get, the whitespace-skipping read, readLine),
// mixed in the order the fuzzer picks, against a plain model of text mode,
// with reads of the size the fuzzer picks so that block edges fall anywhere.

#include "fuzz_support.h"
#include "streams/textstream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    System system;
    if (size < 2) return 0;
    const std::size_t blockSize = 2 + data[0] % 64;
    const std::size_t opCount = data[1] % 32;
    if (size < 2 + opCount) return 0;
    const std::uint8_t* ops = data + 2;
    const std::string raw(reinterpret_cast<const char*>(data + 2 + opCount), size - 2 - opCount);
    const std::string path = scratchPath("text");
    writeWhole(path, raw);

    const std::string text = textModeOf(raw);
    std::size_t at = 0;  // the model's place in text
    TextStream stream(path.c_str(), system, blockSize);
    for (std::size_t i = 0; i < opCount + 1; ++i) {
        const int op = i < opCount ? ops[i] % 3 : 2;  // finish with lines
        if (op == 0) {
            char c;
            const bool got = stream.get(c);
            FUZZ_CHECK(got == (at < text.size()));
            if (got) FUZZ_CHECK(c == text[at++]);
        } else if (op == 1) {
            while (at < text.size() && isSpace(text[at])) ++at;
            char c;
            const bool got = stream.getSkippingWhitespace(c);
            FUZZ_CHECK(got == (at < text.size()));
            if (got) FUZZ_CHECK(c == text[at++]);
        } else {
            do {
                const bool wasDone = stream.atEnd() || stream.failed();
                apstring line("stale");
                readLine(stream, line);
                std::string expected;
                if (!wasDone) {
                    const std::size_t end = text.find('\n', at);
                    expected = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
                    at = end == std::string::npos ? text.size() : end + 1;
                }
                FUZZ_CHECK(line.view() == expected);
            } while (i == opCount && !stream.atEnd() && !stream.failed());
        }
        // Once the model has run out, the stream must say so at the next read.
        if (stream.atEnd()) FUZZ_CHECK(stream.failed() && at == text.size());
    }
    FUZZ_CHECK(at == text.size());
    return 0;
}
