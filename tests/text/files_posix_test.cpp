// File failures that only a POSIX system can stage (a folder that opens
// but cannot be read, a device that is always full), and how paths built
// the Windows way reach a POSIX system.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "text/apstring.h"
#include "text/files.h"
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

// Sets an environment variable for one scope, or removes it (nullptr).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(SystemPath, DrivesMapIntoTheWinePrefix) {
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
        std::string mapped;
        ASSERT_EQ(systemPath(c.path, mapped), 0) << c.path;
        EXPECT_EQ(mapped, c.mapped) << c.path;
    }
}

TEST(PathBelow, NamesMatchAsWineMatchesThem) {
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
    for (const Case& c : cases) EXPECT_EQ(std::string(pathBelow("root\\", c.below).text()), c.found) << c.below;
    // Matching starts below the folder: the folder itself is taken as given.
    EXPECT_EQ(std::string(pathBelow("ROOT\\", "Sub\\items.ini").text()), "ROOT/Sub/items.ini");
}

TEST(FolderAsFound, DrivePathsMatchFromTheDriveOnOtherFoldersAsWritten) {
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
    for (const Case& c : cases) EXPECT_EQ(std::string(folderAsFound(c.folder).text()), c.found) << c.folder;
}

// The fold covers A to Z and nothing beside them: '@' and '[' differ from
// '`' and '{' only in the bit that folds a letter.
TEST(PathBelow, CaseFoldStopsAtTheLettersEdges) {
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
    for (const Case& c : cases) EXPECT_EQ(std::string(pathBelow("root\\", c.below).text()), c.found) << c.below;
}

TEST(CheckPathLength, PathMaxItselfIsTooLong) {
    // Names short enough for NAME_MAX, joined to the length asked for.
    const auto pathOf = [](std::size_t length) {
        std::string path;
        while (path.size() < length) path += path.size() % 100 == 99 ? '\\' : 'x';
        apstring result;
        result.appendChars(path.data(), static_cast<std::int32_t>(path.size()));
        return result;
    };
    EXPECT_EQ(checkPathLength(pathOf(PATH_MAX - 1)), 0);
    EXPECT_EQ(checkPathLength(pathOf(PATH_MAX)), ENAMETOOLONG);
}
