// Export failures that only a POSIX system can stage.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(ExportFile, UnreadableInputIsReported) {
    ScratchDir dir;
    std::filesystem::create_directories("data/Sub/items.ini");
    const Export e = runExport("Sub", "items");
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.err, "brannoway: cannot read \"data/Sub/items.ini\": Is a directory\n");
}

TEST(ExportFile, FullDiskIsReported) {
    // Found when the output is closed, or already while it is written.
    for (const int nicknames : {1, 50000}) {
        ScratchDir dir;
        std::string ini = "[Item]\n";
        for (int i = 0; i < nicknames; ++i) ini += "nickname = item_" + std::to_string(i) + "\n";
        writeBytes("data/Sub/items.ini", ini);
        std::filesystem::create_symlink("/dev/full", "items.txt");
        const Export e = runExport("Sub", "items");
        EXPECT_FALSE(e.ok) << nicknames;
        EXPECT_EQ(e.err, "brannoway: cannot write \"items.txt\": No space left on device\n") << nicknames;
    }
}

}  // namespace
