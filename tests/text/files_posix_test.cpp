// File failures that only a POSIX system can stage: a folder that opens
// but cannot be read, and a device that is always full.

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "test_support.h"
#include "text/textstream.h"

namespace {

TEST(TextStreamOpen, ReadErrorIsFailureWithItsReason) {
    ScratchDir dir;
    std::filesystem::create_directory("folder");
    TextStream in("folder");  // opens, but cannot be read
    apstring line;
    readLine(in, line);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.error(), EISDIR);
}

TEST(TextWriterTest, FullDeviceIsReportedAtClose) {
    TextWriter full("/dev/full");
    ASSERT_EQ(full.error(), 0);
    full.write("x\n", 2);
    EXPECT_EQ(full.close(), ENOSPC);
}

}  // namespace
