// How the game's paths, built the Windows way, reach a POSIX system: the
// Wine prefix's drives, and names matched ignoring case, each folder read
// once until it lacks a name.

#include "system/path_map.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "failing_system.h"
#include "test_support.h"
#include "system/system.h"

namespace {

// Folders whose last change lies a minute back: what the map read of them
// is trusted while they stay so, however soon after they were made the
// test looks them up.
void settle(std::initializer_list<const char*> folders) {
    const auto minuteAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const char* folder : folders) std::filesystem::last_write_time(folder, minuteAgo);
}

// A file system whose folders keep one stamp whatever changes in them:
// what the map read of a folder then answers until a lookup reads afresh.
class SteadyStamps : public FailingSystem {
public:
    SteadyStamps() : FailingSystem(Call::readFolder, 0, 0) {}  // counts, never fails
    int folderStampOf(const SystemPath&, FolderStamp& stamp) override {
        stamp = FolderStamp{};
        return 0;
    }
};

}  // namespace

TEST(PathMap, DrivesMapIntoTheWinePrefix) {
    System system;
    struct Case {
        const char* prefix;
        const char* home;
        const char* path;
        const char* mapped;
    };
    const Case cases[] = {
        {"/p", "/h", "C:\\Program Files\\DATA\\x.ini", "/p/dosdevices/c:/Program Files/DATA/x.ini"},
        {"/p", "/h", "d:/games/x", "/p/dosdevices/d:/games/x"},
        {"/p", "/h", "C:x", "/p/dosdevices/c:/x"},
        {"", "/h", "Z:\\tmp\\x", "/h/.wine/dosdevices/z:/tmp/x"},
        {nullptr, "/h", "C:\\x", "/h/.wine/dosdevices/c:/x"},
        {"/p", "/h", "DATA\\Sub\\x.ini", "DATA/Sub/x.ini"},   // no drive: from the current folder
        {"/p", "/h", "\\DATA\\x", "/DATA/x"},
        {"/p", "/h", "1:\\x", "1:/x"},                       // not a drive letter
        {"/p", "/h", "Sub\\C:\\x", "Sub/C:/x"},              // a drive only at the start
    };
    for (const Case& c : cases) {
        ScopedVariable prefix("WINEPREFIX", c.prefix);
        ScopedVariable home("HOME", c.home);
        const PathMap paths(system);  // reads the prefix when made
        EXPECT_EQ(paths.map(c.path).bytes(), c.mapped) << c.path;
    }
}

// The prefix and the home folder are the run's System's: when it cannot
// tell WINEPREFIX, drives go through ~/.wine; a home folder it cannot
// tell matters only without a prefix, and leaves "~" in a folder as typed.
TEST(PathMap, PrefixAndHomeComeFromTheSystem) {
    using Call = FailingSystem::Call;
    struct Case {
        Call fails;
        const char* prefix;
        const char* mapped;
        const char* folder;  // "~/DATA" as the system takes it
    };
    const Case cases[] = {
        {Call::count, "/p", "/p/dosdevices/c:/x", "/h/DATA"},
        {Call::environmentValue, "/p", "/h/.wine/dosdevices/c:/x", "/h/DATA"},
        {Call::homeFolder, "/p", "/p/dosdevices/c:/x", "~/DATA"},
    };
    for (const Case& c : cases) {
        ScopedVariable prefix("WINEPREFIX", c.prefix);
        ScopedVariable home("HOME", "/h");
        FailingSystem system(c.fails, 1, 0);
        const PathMap paths(system);
        EXPECT_EQ(paths.map("C:\\x").bytes(), c.mapped) << static_cast<int>(c.fails);
        FailingSystem folders(c.fails, 1, 0);
        EXPECT_EQ(folders.folderOfOption("~/DATA"), c.folder) << static_cast<int>(c.fails);
    }
}

// A prefix that is not there, or a folder that is no prefix, is named for
// a path through it; a prefix that is there, a path without a drive or a
// prefix that cannot be looked into is not.
TEST(PathMap, AbsentWinePrefixIsNamed) {
    System system;
    struct Case {
        const char* name;
        const char* prefix;
        const char* path;
        const char* absent;
    };
    const Case cases[] = {
        {"no such folder", "gone", "C:\\DATA", "gone"},
        {"no dosdevices", "bare", "C:\\DATA", "bare"},
        {"a file", "file", "C:\\DATA", ""},
        {"there", "wine", "C:\\DATA", ""},
        {"there, the drive missing", "wine", "D:\\DATA", ""},
        {"no drive", "gone", "DATA\\Sub", ""},
    };
    ScratchDir dir;
    std::filesystem::create_directories("wine/dosdevices");
    std::filesystem::create_directory("bare");
    writeBytes("file", "");
    for (const Case& c : cases) {
        ScopedVariable prefix("WINEPREFIX", c.prefix);
        PathMap paths(system);
        EXPECT_EQ(paths.absentWinePrefix(c.path).bytes(), c.absent) << c.name;
    }
}

TEST(PathBelow, NamesMatchAsWineMatchesThem) {
    System system;
    ScratchDir dir;
    writeBytes("root/EQUIPMENT/Weapons.ini", "");
    writeBytes("root/Sub/items.ini", "");
    writeBytes("root/SUB/ITEMS.INI", "");
    writeBytes("root/Sub/items.INI", "");
    struct Case {
        const char* below;
        const char* found;
    };
    const Case cases[] = {
        {"Equipment\\weapons.ini", "root/EQUIPMENT/Weapons.ini"},
        {"equipment/WEAPONS.INI", "root/EQUIPMENT/Weapons.ini"},
        {"Sub\\items.ini", "root/Sub/items.ini"},       // exact wins
        {"Sub\\ITEMS.ini", "root/Sub/items.INI"},       // first in byte order
        {"sub\\items.ini", "root/SUB/ITEMS.INI"},       // SUB before Sub
        {"Equipment\\shields.ini", "root/EQUIPMENT/shields.ini"},  // no match: as written
        {"Nowhere\\weapons.ini", "root/Nowhere/weapons.ini"},
        {"..\\root\\sub\\ITEMS.INI", "root/../root/SUB/ITEMS.INI"},
        {"\\sub\\items.ini", "root//SUB/ITEMS.INI"},    // an empty folder stays empty
    };
    PathMap paths(system);
    for (const Case& c : cases) EXPECT_EQ(paths.below(paths.map("root\\"), c.below).path.bytes(), c.found) << c.below;
    // Matching starts below the folder: the folder itself is taken as given.
    EXPECT_EQ(paths.below(paths.map("ROOT\\"), "Sub\\items.ini").path.bytes(), "ROOT/Sub/items.ini");
}

TEST(FolderAsFound, DrivePathsMatchFromTheDriveOnOtherFoldersAsWritten) {
    System system;
    ScratchDir dir;
    std::filesystem::create_directories("prefix/dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", "prefix/dosdevices/c:");
    std::filesystem::create_directories("prefix/drive_c/Program Files/Halvenport/Vorthandel/DATA");
    std::filesystem::create_directories("prefix/drive_c/PROGRAM FILES/Halvenport/Vorthandel/data");
    std::filesystem::create_directories("copy/DATA");
    const std::string prefix = (dir.path() / "prefix").string();
    ScopedVariable variable("WINEPREFIX", prefix.c_str());
    struct Case {
        const char* folder;
        std::string found;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Halvenport\\Vorthandel\\DATA\\",
         prefix + "/dosdevices/c:/Program Files/Halvenport/Vorthandel/DATA/"},
        // Every name after the drive, the DATA folder's own too; of two
        // spellings, the first in byte order.
        {"c:\\program files\\halvenport\\vorthandel\\Data\\",
         prefix + "/dosdevices/c:/PROGRAM FILES/Halvenport/Vorthandel/data/"},
        {"C:\\Program Files\\HALVENPORT\\Vorthandel\\data", prefix + "/dosdevices/c:/Program Files/Halvenport/Vorthandel/DATA"},
        {"C:\\Program Files\\Halvenport\\Nowhere\\DATA\\", prefix + "/dosdevices/c:/Program Files/Halvenport/Nowhere/DATA/"},
        {"copy\\DATA\\", "copy/DATA/"},
        {"COPY\\data\\", "COPY/data/"},  // no drive: as written
    };
    PathMap paths(system);
    for (const Case& c : cases) EXPECT_EQ(paths.folderAsFound(c.folder).path.bytes(), c.found) << c.folder;
}

// The fold covers A to Z and nothing beside them: '@' and '[' differ from
// '`' and '{' only in the bit that folds a letter.
TEST(PathBelow, CaseFoldStopsAtTheLettersEdges) {
    System system;
    ScratchDir dir;
    for (const char* name : {"root/z", "root/a", "root/`", "root/{"}) writeBytes(name, "");
    struct Case {
        const char* below;
        const char* found;
    };
    const Case cases[] = {
        {"Z", "root/z"},
        {"A", "root/a"},
        {"@", "root/@"},  // no match: as written
        {"[", "root/["},
    };
    PathMap paths(system);
    for (const Case& c : cases) EXPECT_EQ(paths.below(paths.map("root\\"), c.below).path.bytes(), c.found) << c.below;
}


// A drive path, a Linux path and a name in another case, from one map; the
// folders the lookups need are read once each, however often they are asked.
TEST(PathMap, ReadsEachFolderOnceForTheRun) {
    ScratchDir dir;
    std::filesystem::create_directories("prefix/dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", "prefix/dosdevices/c:");
    writeBytes("prefix/drive_c/Games/DATA/Ships/Ships.ini", "");
    writeBytes("prefix/drive_c/Games/DATA/Ships/Guns.ini", "");
    settle({"prefix/dosdevices", "prefix/drive_c", "prefix/drive_c/Games", "prefix/drive_c/Games/DATA",
            "prefix/drive_c/Games/DATA/Ships"});
    const std::string prefix = (dir.path() / "prefix").string();
    ScopedVariable variable("WINEPREFIX", prefix.c_str());
    FailingSystem system(FailingSystem::Call::readFolder, 0, 0);  // counts, never fails
    PathMap paths(system);

    EXPECT_EQ(paths.map("/srv/game/DATA/x.ini").bytes(), "/srv/game/DATA/x.ini");  // a Linux path
    const SystemPath root = paths.folderAsFound("c:\\GAMES\\data\\").path;          // a drive path
    EXPECT_EQ(root.bytes(), prefix + "/dosdevices/c:/Games/DATA/");
    EXPECT_EQ(system.calls(FailingSystem::Call::readFolder), 2);  // the drive's folder and Games
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(paths.below(root, "SHIPS\\ships.INI").path.bytes(), root.bytes() + "Ships/Ships.ini");
        EXPECT_EQ(paths.below(root, "ships\\GUNS.ini").path.bytes(), root.bytes() + "Ships/Guns.ini");
    }
    EXPECT_EQ(system.calls(FailingSystem::Call::readFolder), 4);  // and DATA and Ships, once each
    // As written, nothing is read.
    EXPECT_EQ(paths.below(root, "Ships\\Guns.ini").path.bytes(), root.bytes() + "Ships/Guns.ini");
    EXPECT_EQ(system.calls(FailingSystem::Call::readFolder), 4);
}

// A folder that cannot be read leaves the name as written and says why; it
// is tried again at the next lookup, and once it can be read it no longer
// says so.
TEST(PathMap, UnreadFolderIsToldAndTriedAgain) {
    ScratchDir dir;
    std::filesystem::create_directories("root/Sub");
    FailingSystem system(FailingSystem::Call::readFolder, 1, EACCES);  // the first read only
    PathMap paths(system);
    for (const int told : {EACCES, 0}) {
        const FoundPath found = paths.below("root/", "Sub\\x.ini");
        EXPECT_EQ(found.path.bytes(), "root/Sub/x.ini");
        EXPECT_EQ(found.unreadFolder, told);
    }
    EXPECT_EQ(system.calls(FailingSystem::Call::readFolder), 2);
}

// Of two folders on the way that cannot be read, the first is the reason:
// a folder that may be entered but not listed hides the folder below it,
// whose read then finds it missing.
TEST(PathMap, FirstUnreadFolderIsTheReason) {
    ScratchDir dir;
    std::filesystem::create_directories("root/Locked");
    FailingSystem system(FailingSystem::Call::readFolder, 1, EACCES);  // Locked cannot be listed
    PathMap paths(system);
    const FoundPath found = paths.below("root/", "Locked\\sub\\x.ini");
    EXPECT_EQ(found.path.bytes(), "root/Locked/sub/x.ini");
    EXPECT_EQ(found.unreadFolder, EACCES);
    EXPECT_EQ(system.calls(FailingSystem::Call::readFolder), 2);  // Locked, then the missing sub
}

// What a folder held answers for the names it holds, with no read; a name
// it lacks is looked for in one fresh read of the folder, so that a file
// or a folder made during the run is found.
TEST(PathMap, NameTheFolderLackedIsLookedForInAFreshRead) {
    ScratchDir dir;
    writeBytes("root/Sub/Items.ini", "");
    settle({"root", "root/Sub"});
    FailingSystem system(FailingSystem::Call::readFolder, 0, 0);  // counts, never fails
    PathMap paths(system);
    const auto reads = [&] { return system.calls(FailingSystem::Call::readFolder); };

    EXPECT_EQ(paths.below("root/", "sub\\items.ini").path.bytes(), "root/Sub/Items.ini");
    EXPECT_EQ(reads(), 2);  // root and Sub
    EXPECT_EQ(paths.below("root/", "SUB\\ITEMS.INI").path.bytes(), "root/Sub/Items.ini");
    EXPECT_EQ(reads(), 2);  // found: nothing read again

    EXPECT_EQ(paths.below("root/", "sub\\late.ini").path.bytes(), "root/Sub/late.ini");
    EXPECT_EQ(reads(), 3);  // Sub, once for the miss
    writeBytes("root/Sub/LATE.ini", "");
    settle({"root/Sub"});
    EXPECT_EQ(paths.below("root/", "sub\\late.ini").path.bytes(), "root/Sub/LATE.ini");
    EXPECT_EQ(reads(), 4);
    EXPECT_EQ(paths.below("root/", "Sub\\Late.ini").path.bytes(), "root/Sub/LATE.ini");
    EXPECT_EQ(reads(), 4);  // held now

    writeBytes("root/NEW/Made.ini", "");
    settle({"root", "root/NEW"});
    EXPECT_EQ(paths.below("root/", "new\\made.ini").path.bytes(), "root/NEW/Made.ini");
    EXPECT_EQ(reads(), 6);  // root again for NEW, then NEW

    // A folder first read in this lookup is not read twice for the miss.
    EXPECT_EQ(paths.below("root/", "Other\\x.ini").path.bytes(), "root/Other/x.ini");
    EXPECT_EQ(reads(), 8);  // root again for Other, then Other, which is not there
}

// A name renamed to another case after its folder was read, where the
// folder's stamp does not tell, is still answered from what the folder
// held; read afresh, every folder on the way is read again, once each, and
// the name found as it is now spelled.
TEST(PathMap, AfreshReadsEveryFolderOnTheWay) {
    ScratchDir dir;
    writeBytes("root/Sub/Items.ini", "");
    SteadyStamps system;
    PathMap paths(system);
    EXPECT_EQ(paths.below("root/", "sub\\items.ini").path.bytes(), "root/Sub/Items.ini");
    std::filesystem::rename("root/Sub/Items.ini", "root/Sub/ITEMS.INI");
    std::filesystem::rename("root/Sub", "root/SUB");
    EXPECT_EQ(paths.below("root/", "sub\\items.ini").path.bytes(), "root/Sub/Items.ini");
    EXPECT_EQ(system.calls(FailingSystem::Call::readFolder), 2);
    EXPECT_EQ(paths.below("root/", "sub\\items.ini", PathMap::Reading::afresh).path.bytes(), "root/SUB/ITEMS.INI");
    EXPECT_EQ(system.calls(FailingSystem::Call::readFolder), 4);
    EXPECT_EQ(paths.below("root/", "sub\\items.ini").path.bytes(), "root/SUB/ITEMS.INI");
    EXPECT_EQ(system.calls(FailingSystem::Call::readFolder), 4);
}

// Of several names that differ only in case, the first in byte order of
// those there at the lookup is taken: a name made, or removed, since the
// folder was read changes its stamp, and the folder is read again. A
// folder as it was costs no read.
TEST(PathMap, ChoiceAmongCasesIsMadeFromWhatIsThereAtEachLookup) {
    ScratchDir dir;
    writeBytes("root/Sub/Items.ini", "");
    settle({"root", "root/Sub"});
    FailingSystem system(FailingSystem::Call::readFolder, 0, 0);  // counts, never fails
    PathMap paths(system);
    const auto reads = [&] { return system.calls(FailingSystem::Call::readFolder); };
    const auto found = [&] { return paths.below("root/", "sub\\items.ini").path.bytes(); };

    EXPECT_EQ(found(), "root/Sub/Items.ini");
    EXPECT_EQ(found(), "root/Sub/Items.ini");
    EXPECT_EQ(reads(), 2);  // root and Sub, once
    writeBytes("root/Sub/ITEMS.ini", "");
    EXPECT_EQ(found(), "root/Sub/ITEMS.ini");
    EXPECT_EQ(reads(), 3);  // Sub again
    EXPECT_EQ(found(), "root/Sub/ITEMS.ini");
    EXPECT_EQ(reads(), 4);  // read within the clock step of its change: read again
    settle({"root/Sub"});
    EXPECT_EQ(found(), "root/Sub/ITEMS.ini");
    EXPECT_EQ(found(), "root/Sub/ITEMS.ini");
    EXPECT_EQ(paths.below("root/", "Sub\\Items.ini").path.bytes(), "root/Sub/Items.ini");  // an exact match wins
    EXPECT_EQ(reads(), 5);  // changed (its time set), then as it was
    std::filesystem::remove("root/Sub/ITEMS.ini");
    settle({"root/Sub"});
    EXPECT_EQ(found(), "root/Sub/Items.ini");
    EXPECT_EQ(found(), "root/Sub/Items.ini");
    EXPECT_EQ(reads(), 6);
}
