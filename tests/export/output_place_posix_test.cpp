// Where an output may be written on Linux: absolute paths, symbolic links
// followed to where they lead, and files that are no regular files.

#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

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
