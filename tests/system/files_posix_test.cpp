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
#include "system/files.h"
#include "streams/textstream.h"

namespace {

TEST(TextStreamOpen, ReadErrorIsFailureWithItsReason) {
    ScratchDir dir;
    std::filesystem::create_directory("folder");
    TextStream in("folder", theSystem());  // opens, but cannot be read
    apstring line;
    readLine(in, line);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.error(), EISDIR);
}

TEST(TextWriterTest, FullDeviceIsReportedAtClose) {
    TextWriter full("/dev/full", theSystem());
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
    EXPECT_EQ(checkPathLength(pathOf(PATH_MAX - 1)), 0);
    EXPECT_EQ(checkPathLength(pathOf(PATH_MAX)), ENAMETOOLONG);
}

// Two names in one folder are told apart without looking only where no
// folder could take them for one: they differ beyond ASCII case, and hold
// no folder step and no byte a Unicode case fold could change.
TEST(NamesNeverMeet, OnlyNamesNoFolderCouldFoldTogether) {
    struct Case {
        const char* a;
        const char* b;
        bool neverMeet;
    };
    const Case cases[] = {
        {"filelist.txt", "items.txt", true},
        {"filelist.txt", "filelist.txt", false},
        {"filelist.txt", "FileList.TXT", false},
        {"Zones.txt", "zones.txt", false},  // the ends of the range that folds
        {"Azur.txt", "azur.txt", false},
        {"@.txt", "`.txt", true},  // one below 'A' and 'a': no case of each other
        {"[.txt", "{.txt", true},  // one above 'Z' and 'z'
        {"filelist.txt", "fileli\xC5\xBFt.txt", false},  // a long s folds to 's'
        {"filelist.txt", "sub/filelist.txt", false},
        {"a.txt", "a.tx", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesToldApartByName(SystemPath(c.a), SystemPath(c.b)), c.neverMeet) << c.a << " / " << c.b;
        EXPECT_EQ(namesToldApartByName(SystemPath(c.b), SystemPath(c.a)), c.neverMeet) << c.b << " / " << c.a;
    }
}
