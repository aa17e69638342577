// How the game's paths reach Windows: as they are, with Windows matching
// names ignoring case itself, so that no folder is ever read for it.

#include "system/path_map.h"

#include <gtest/gtest.h>

#include "failing_system.h"
#include "test_support.h"

TEST(PathMap, PathsGoAsBuiltAndNoFolderIsRead) {
    ScratchDir dir;
    writeBytes("root/Ships/Ships.ini", "");
    FailingSystem system(FailingSystem::Call::readFolder, 0, 0);  // counts, never fails
    PathMap paths(system);
    EXPECT_EQ(paths.map("C:\\Games\\DATA\\").bytes(), "C:\\Games\\DATA\\");
    const SystemPath root = paths.folderAsFound("root\\").path;
    EXPECT_EQ(paths.below(root, "SHIPS\\ships.INI").path.bytes(), "root\\SHIPS\\ships.INI");
    EXPECT_EQ(system.calls(FailingSystem::Call::readFolder), 0);
}
