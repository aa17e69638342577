#include "export/nickname_scan.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/scan_kernels.h"
#include "reference_scan.h"
#include "test_support.h"
#include "streams/textstream.h"

namespace {

// The scan of in.ini, started as an export starts it: after the
// four-character probe, with the stream reading blockSize bytes at a time.
template <class Scan>
std::string scannedBy(Scan scan, std::size_t blockSize) {
    System system;
    TextStream input("in.ini", system, blockSize);
    takeKindProbe(input);
    {
        TextWriter output("out.txt", system);
        scan(input, output);
        EXPECT_EQ(output.close(), 0);
    }
    return readBytes("out.txt");
}

std::string scanned(const ScanKernel& kernel, std::size_t blockSize) {
    return scannedBy([&](TextStream& input, TextWriter& output) { scanNicknames(input, output, kernel); }, blockSize);
}

std::string scannedByLine(std::size_t blockSize) { return scannedBy(scanNicknamesByLine, blockSize); }

// Every kernel this processor runs: each is held to the same cases, so
// that both sides of the choice made at run time are tested.
std::vector<const ScanKernel*> usableKernels() {
    std::vector<const ScanKernel*> usable;
    for (const ScanKernel& kernel : scanKernels())
        if (kernel.usable()) usable.push_back(&kernel);
    return usable;
}

TEST(ScanKernels, TheChosenOneIsTheFastestThisProcessorRuns) {
    // Listed from the portable one to the fastest.
    const std::vector<const ScanKernel*> usable = usableKernels();
    ASSERT_FALSE(usable.empty());
    EXPECT_STREQ(scanKernels().front().name, "portable");
    EXPECT_EQ(&bestScanKernel(), usable.back()) << bestScanKernel().name;
}

struct ScanCase {
    const char* name;
    std::string bytes;
    std::string written;
};

TEST(NicknameScan, FollowsTheLineRule) {
    const std::string p = "nickname = ";
    const std::vector<ScanCase> cases = {
        {"first line is cut by the probe", "nickname = a\n" + p + "b\n", "b\r\n"},
        {"probe leaves a whole line", "[It]\n" + p + "a\r\n", "a\r\n"},
        {"line start after the probe", "BINX" + p + "a\n", "a\r\n"},
        {"lone cr starts no line", "[It]\n\r" + p + "a\n" + "x\r" + p + "b\n", ""},
        {"cr lf and lone cr in a value", "[It]\n" + p + "a\rb\r\r\n", "a\rb\r\r\n"},
        {"0x1a ends the input", "[It]\n" + p + "a\x1a" "b\n" + p + "c\n", "a\r\n"},
        {"no final line end", "[It]\n" + p + "last", "last\r\n"},
        {"empty value", "[It]\n" + p + "\n" + p, "\r\n\r\n"},
        {"nul bytes", "[It]\n" + p + std::string("a\0b", 3) + "\n", std::string("a\0b\r\n", 5)},
        {"near misses", "[It]\n" + std::string("nickname =\n nickname = x\nNickname = x\nnickname  = x\nnicknam"), ""},
        {"empty lines", "[It]\n\n\r\n\n" + p + "a\n", "a\r\n"},
    };
    for (const ScanCase& c : cases) {
        for (const std::size_t blockSize : {std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64 * 1024}}) {
            ScratchDir dir;
            writeBytes("in.ini", c.bytes);
            for (const ScanKernel* kernel : usableKernels())
                EXPECT_EQ(scanned(*kernel, blockSize), c.written) << c.name << ", blocks of " << blockSize << ", " << kernel->name;
            EXPECT_EQ(scannedByLine(blockSize), c.written) << c.name << ", by line";
        }
    }
}

// Random text built of the pieces that matter: the prefix whole and cut
// short, line ends of both kinds, lone CRs, 0x1A, NULs and plain letters.
std::string randomIni(std::mt19937& random, std::size_t pieces) {
    const std::vector<std::string> parts = {"nickname = ", "nickname = ", "nick", "name = ", "\n", "\r\n", "\r",
                                            "\n\n", "a", "xyz", " ", "\x1a", std::string(1, '\0'), "n", "=",
                                            "nickname =", "\nnickname = v"};
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::string& part = parts[random() % parts.size()];
        if (part == "\x1a" && random() % 8 != 0) continue;  // now and then only
        text += part;
    }
    return text;
}

TEST(NicknameScan, MatchesTheLineByLineScanOnRandomText) {
    std::mt19937 random(8);
    ScratchDir dir;
    for (int round = 0; round < 1500; ++round) {
        const std::string bytes = randomIni(random, 1 + random() % 120);
        writeBytes("in.ini", bytes);
        // Small blocks put edges everywhere: in the prefix, between CR and
        // LF, right after a line feed; a block that holds it all lets the
        // fast scan take the text in its 64-byte rounds.
        const std::size_t blockSize = 2 + random() % 40;
        const std::string reference = scannedByLine(TextStream::defaultBlockSize);
        for (const ScanKernel* kernel : usableKernels()) {
            for (const std::size_t size : {blockSize, TextStream::defaultBlockSize})
                ASSERT_EQ(scanned(*kernel, size), reference)
                    << "round " << round << ", blocks of " << size << ", " << kernel->name;
        }
        ASSERT_EQ(scannedByLine(blockSize), reference) << "round " << round;
    }
}

// Game-style text with CR LF line ends: nickname lines now back to back,
// now a few other lines apart, so that the 64-byte rounds of the fast scan
// meet a round's only hit in each of their four 16-byte lanes and at every
// offset within a lane. Blocks well above 64 bytes let the scan run those
// rounds, not only its byte-wise tail.
std::string denseGameIni(std::mt19937& random, int nicknames) {
    const std::vector<std::string> fillers = {"", "[Ship]", "ids_name = 1", "n", "nick", "nickname =", "; x",
                                              "name = a b", "ids_info = 260001", "nickname=x"};
    std::string text = "[Item]\r\n";
    for (int i = 0; i < nicknames; ++i) {
        for (std::size_t others = random() % 6; others > 0; --others)
            text += fillers[random() % fillers.size()] + "\r\n";
        text += "nickname = " + std::string(random() % 12, 'v') + std::to_string(i) + "\r\n";
    }
    return text;
}

TEST(NicknameScan, MatchesTheLineByLineScanInLargeBlocksOfDenseLines) {
    std::mt19937 random(14);
    ScratchDir dir;
    for (int round = 0; round < 60; ++round) {
        writeBytes("in.ini", denseGameIni(random, 300));
        const std::string reference = scannedByLine(TextStream::defaultBlockSize);
        for (const std::size_t blockSize : {std::size_t{65} + random() % 64, std::size_t{129} + random() % 400,
                                            std::size_t{4096} + random() % 4096, TextStream::defaultBlockSize}) {
            for (const ScanKernel* kernel : usableKernels())
                ASSERT_EQ(scanned(*kernel, blockSize), reference)
                    << "round " << round << ", blocks of " << blockSize << ", " << kernel->name;
        }
    }
}

// What each kernel looks for, at every offset within its widest rounds
// (sixty-four bytes, and one past them) and near the end of a block: a
// nickname line after a long line, a value's end after a long value, and
// a 0x1A in a long line, with the line feed after it, or in a value.
TEST(NicknameScan, FindsWhatItLooksForAtEveryOffset) {
    struct OffsetCase {
        const char* name;
        std::string (*bytes)(std::size_t offset);
        std::string (*written)(std::size_t offset);
    };
    const std::vector<OffsetCase> cases = {
        {"nickname line",
         [](std::size_t n) { return "[It]\r\n" + std::string(n, 'x') + "\r\nnickname = v\r\n" + std::string(90, 'y'); },
         [](std::size_t) { return std::string("v\r\n"); }},
        {"line feed and n that start no nickname line",
         [](std::size_t n) { return "[It]\r\n" + std::string(n, 'x') + "\nnicknames\r\nn\n" + std::string(90, 'y'); },
         [](std::size_t) { return std::string(); }},
        {"end of a value",
         [](std::size_t n) { return "[It]\r\nnickname = " + std::string(n, 'v') + "\r\n" + std::string(90, 'y'); },
         [](std::size_t n) { return std::string(n, 'v') + "\r\n"; }},
        {"0x1a in a line",
         [](std::size_t n) { return "[It]\r\n" + std::string(n, 'x') + "\x1a\r\nnickname = v\r\n" + std::string(90, 'y'); },
         [](std::size_t) { return std::string(); }},
        {"0x1a in a value",
         [](std::size_t n) { return "[It]\r\nnickname = " + std::string(n, 'v') + "\x1a\r\nnickname = w\r\n"; },
         [](std::size_t n) { return std::string(n, 'v') + "\r\n"; }},
    };
    ScratchDir dir;
    for (const OffsetCase& c : cases) {
        for (std::size_t offset = 0; offset < 140; ++offset) {
            writeBytes("in.ini", c.bytes(offset));
            // Blocks that hold it all, and blocks whose end falls anywhere.
            for (const std::size_t blockSize : {TextStream::defaultBlockSize, std::size_t{97}}) {
                for (const ScanKernel* kernel : usableKernels())
                    ASSERT_EQ(scanned(*kernel, blockSize), c.written(offset))
                        << c.name << " at " << offset << ", blocks of " << blockSize << ", " << kernel->name;
            }
        }
    }
}

// Values of every length around the 32 bytes the fast scan copies at
// once, with both kinds of line end, nickname lines now back to back and
// now apart: first only values short enough for that copy, far more of
// them than the scan gathers before it hands them to the writer, then
// longer ones among them.
TEST(NicknameScan, ManyValuesOfEveryLengthInOneBlock) {
    std::string text = "[It]\n";
    std::string written;
    for (int i = 0; i < 800; ++i) {
        const int length = i < 400 ? i % 31 : i % 41;
        const std::string value(static_cast<std::size_t>(length), static_cast<char>('a' + i % 26));
        text += "nickname = " + value + (i % 3 == 0 ? "\n" : "\r\n");
        written += value + "\r\n";
        if (i % 4 == 0) text += "ids_name = 1\r\n";
    }
    ScratchDir dir;
    writeBytes("in.ini", text);
    for (const ScanKernel* kernel : usableKernels()) {
        for (const std::size_t blockSize : {TextStream::defaultBlockSize, std::size_t{4099}})
            EXPECT_EQ(scanned(*kernel, blockSize), written) << "blocks of " << blockSize << ", " << kernel->name;
    }
}

// The short values gathered up to the last bytes of the scan's buffer: for
// every fill near its end, a value of the longest short length follows,
// whose CR LF lands on the buffer's last byte or beyond it unless the scan
// hands the buffer on first (the sanitizer build sees a byte past it).
TEST(NicknameScan, ShortValuesFillTheGatheringBufferToItsLastByte) {
    constexpr int bufferSize = 4096;
    ScratchDir dir;
    for (int fill = bufferSize - 40; fill <= bufferSize; ++fill) {
        std::string text = "[It]\n";
        std::string written;
        const auto add = [&](int length, char c) {
            const std::string value(static_cast<std::size_t>(length), c);
            text += "nickname = " + value + "\n";
            written += value + "\r\n";
        };
        for (int left = fill; left > 0;) {  // each value takes its length and a CR LF
            int length = std::min(31, left - 2);
            if (left - (length + 2) == 1) --length;  // no value takes a single byte
            add(length, static_cast<char>('a' + left % 26));
            left -= length + 2;
        }
        add(31, 'z');
        text += std::string(200, '\n');  // the last value well inside the scan's rounds
        writeBytes("in.ini", text);
        for (const ScanKernel* kernel : usableKernels())
            ASSERT_EQ(scanned(*kernel, TextStream::defaultBlockSize), written) << "filled " << fill << ", " << kernel->name;
    }
}

TEST(NicknameScan, LongLinesAcrossBlocks) {
    ScratchDir dir;
    const std::string longValue(200000, 'v');
    writeBytes("in.ini", "[It]\n" + std::string(300000, 'x') + "\nnickname = " + longValue + "\r\nnickname = b");
    for (const ScanKernel* kernel : usableKernels())
        EXPECT_EQ(scanned(*kernel, TextStream::defaultBlockSize), longValue + "\r\nb\r\n") << kernel->name;
}

}  // namespace
