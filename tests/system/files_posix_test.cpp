// File failures that only a POSIX system can stage (a folder that opens
// but cannot be read, a device that is always full), and the longest path
// the system takes.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "text/apstring.h"
#include "system/system.h"
#include "streams/textstream.h"

namespace {

TEST(TextStreamOpen, ReadErrorIsFailureWithItsReason) {
    System system;
    ScratchDir dir;
    std::filesystem::create_directory("folder");
    TextStream in("folder", system);  // opens, but cannot be read
    apstring line;
    readLine(in, line);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.error(), EISDIR);
}

TEST(TextWriterTest, FullDeviceIsReportedAtClose) {
    System system;
    TextWriter full("/dev/full", system);
    ASSERT_EQ(full.error(), 0);
    full.write("x\n", 2);
    EXPECT_EQ(full.close(), ENOSPC);
}

}  // namespace

TEST(CheckPathLength, PathMaxItselfIsTooLong) {
    // Names short enough for NAME_MAX, joined to the length asked for.
    const auto pathOf = [](std::size_t length) {
        std::string path;
        while (path.size() < length) path += path.size() % 100 == 99 ? '/' : 'x';
        return SystemPath(path);
    };
    System system;
    EXPECT_EQ(system.checkPathLength(pathOf(PATH_MAX - 1)), 0);
    EXPECT_EQ(system.checkPathLength(pathOf(PATH_MAX)), ENAMETOOLONG);
}
