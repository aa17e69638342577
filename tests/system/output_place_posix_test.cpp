// Where an output may be written on Linux: absolute paths, symbolic links
// followed to where they lead, and files that are no regular files; and
// which names are told apart without looking.

#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "system/output_place.h"
#include "output_place_cases.h"
#include "test_support.h"

namespace {

TEST(PlaceOfOutput, PosixCases) {
    ScratchDir dir;
    std::filesystem::create_directories("run/Sub");
    std::filesystem::create_directories("outside");
    std::filesystem::create_directories("run-old");
    writeBytes("outside/victim.txt", "");
    writeBytes("run-old/keep.txt", "");
    writeBytes("run/Sub/kept.txt", "");
    std::filesystem::current_path("run");
    std::filesystem::create_symlink("../outside/victim.txt", "w.txt");
    std::filesystem::create_symlink("../outside", "linkdir");
    std::filesystem::create_symlink("Sub/kept.txt", "near.txt");
    std::filesystem::create_symlink("Sub", "subdir");
    std::filesystem::create_symlink("w.txt", "chain.txt");
    std::filesystem::create_symlink("missing-target.txt", "dangling.txt");
    std::filesystem::create_symlink("../run-old/keep.txt", "sibling.txt");
    std::filesystem::create_symlink("/brannoway-victim.txt", "rooted.txt");
    ASSERT_EQ(::mkfifo("pipe.txt", 0600), 0);
    const PlaceCase cases[] = {
        {"/tmp/notes.txt", OutputPlace::outside},
        {"w.txt", OutputPlace::outside},             // a link that leads outside
        {"chain.txt", OutputPlace::outside},         // through another link
        {"linkdir\\z.txt", OutputPlace::outside},    // a folder that leads outside
        {"sibling.txt", OutputPlace::outside},       // a folder whose name starts like ours
        {"rooted.txt", OutputPlace::outside},        // a file in the root folder
        {"near.txt", OutputPlace::inside},           // links that stay inside
        {"subdir\\items.txt", OutputPlace::inside},
        {"dangling.txt", OutputPlace::inside},       // would be created here
        {"Sub\\kept.txt\\x\\items.txt", OutputPlace::inside},  // creating it fails: not a folder
        {"pipe.txt", OutputPlace::notRegular},
        {"con.txt", OutputPlace::inside},            // no device names here
        {"nul", OutputPlace::inside},
    };
    expectPlaces(cases);
}

}  // namespace

// Two names in one folder are told apart without looking only where no
// folder could take them for one: they differ beyond ASCII case, and hold
// no folder step and no byte a Unicode case fold could change.
TEST(NamesToldApartByName, OnlyNamesNoFolderCouldFoldTogether) {
    struct Case {
        const char* a;
        const char* b;
        bool toldApart;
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
        EXPECT_EQ(namesToldApartByName(SystemPath(c.a), SystemPath(c.b)), c.toldApart) << c.a << " / " << c.b;
        EXPECT_EQ(namesToldApartByName(SystemPath(c.b), SystemPath(c.a)), c.toldApart) << c.b << " / " << c.a;
    }
}
