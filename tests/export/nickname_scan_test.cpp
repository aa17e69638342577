#include "export/nickname_scan.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference_scan.h"
#include "test_support.h"
#include "text/textstream.h"

namespace {

// Both scans of the same bytes, started as an export starts them: after
// the four-character probe, with the stream reading blockSize bytes at a time.
std::string scanned(void (*scan)(TextStream&, TextWriter&), std::size_t blockSize) {
    TextStream input("in.ini", theSystem(), blockSize);
    takeKindProbe(input);
    {
        TextWriter output("out.txt", theSystem());
        scan(input, output);
        EXPECT_EQ(output.close(), 0);
    }
    return readBytes("out.txt");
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
            EXPECT_EQ(scanned(scanNicknames, blockSize), c.written) << c.name << ", blocks of " << blockSize;
            EXPECT_EQ(scanned(scanNicknamesByLine, blockSize), c.written) << c.name << ", by line";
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
        // LF, right after a line feed.
        const std::size_t blockSize = 2 + random() % 40;
        const std::string reference = scanned(scanNicknamesByLine, TextStream::defaultBlockSize);
        ASSERT_EQ(scanned(scanNicknames, blockSize), reference) << "round " << round << ", blocks of " << blockSize;
        ASSERT_EQ(scanned(scanNicknamesByLine, blockSize), reference) << "round " << round;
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
        const std::string reference = scanned(scanNicknamesByLine, TextStream::defaultBlockSize);
        for (const std::size_t blockSize : {std::size_t{65} + random() % 64, std::size_t{129} + random() % 400,
                                            std::size_t{4096} + random() % 4096, TextStream::defaultBlockSize}) {
            ASSERT_EQ(scanned(scanNicknames, blockSize), reference) << "round " << round << ", blocks of " << blockSize;
        }
    }
}

TEST(NicknameScan, LongLinesAcrossBlocks) {
    ScratchDir dir;
    const std::string longValue(200000, 'v');
    writeBytes("in.ini", "[It]\n" + std::string(300000, 'x') + "\nnickname = " + longValue + "\r\nnickname = b");
    EXPECT_EQ(scanned(scanNicknames, TextStream::defaultBlockSize), longValue + "\r\nb\r\n");
}

}  // namespace
