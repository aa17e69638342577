// The converter's one argument reaches it whole, whatever the path holds,
// made full when it was relative: the stand-in converter records the
// arguments it was given.

#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>

#include <gtest/gtest.h>

#include "system/system.h"
#include "test_support.h"
#include "text/apstring.h"

namespace {

// Where ctest starts the tests, before any test changes folder.
const std::filesystem::path startFolder = std::filesystem::current_path();

std::vector<std::string> loggedArguments(const std::string& log) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t end; (end = log.find('\0', at)) != std::string::npos; at = end + 1)
        fields.push_back(log.substr(at, end - at));
    if (fields.empty() || fields[0] != std::to_string(fields.size() - 1)) return {"bad log"};
    return {fields.begin() + 1, fields.end()};
}

TEST(RunProgram, ArgumentArrivesWholeAndExitStatusComesBack) {
    const std::string converter = (startFolder / BINI_STANDIN_RELATIVE).string();
    const std::vector<std::string> paths = {
        R"(C:\Program Files\DATA\Sub\items.ini)",
        R"(C:\DATA\say "hi"\x.ini)",
        R"(C:\DATA\back\"slash\x.ini)",
        R"(C:\DATA\two\\"slashes\x.ini)",
        R"(C:\DATA\ends in backslash\)",
        R"(C:\DATA\& ^ % ! |<> (x)\-dash.ini)",
        R"(-leading dash)",
        "",
    };
    for (const std::string& path : paths) {
        ScratchDir dir;
        const std::string log = (dir.path() / "bini.log").string();
        ScopedVariable logTo("BINI_STANDIN_LOG", log.c_str());
        const ProgramEnd end = System().runProgram(converter.c_str(), path.c_str(), (path + ".txt").c_str());
        ASSERT_EQ(end.how, ProgramEnd::How::exited) << path;
        // The stand-in cannot read these files: it ends with status 1.
        EXPECT_EQ(end.code, 1) << path;
        // It runs in its own folder: a relative path is made to lead from there.
        const std::string given =
            path.empty() || path[1] == ':' ? path : std::filesystem::current_path().string() + "\\" + path;
        EXPECT_EQ(loggedArguments(readBytes("bini.log")), std::vector<std::string>{given}) << path;
    }
}

// The current folder is never looked in; a program of the name there is
// told apart from none, so that the message can say so. A folder of that
// name is no program.
TEST(RunProgram, MissingProgramIsNotFound) {
    struct Case {
        const char* name;
        void (*plant)();
        ProgramEnd::How how;
    };
    const Case cases[] = {
        {"nothing here", [] {}, ProgramEnd::How::notFound},
        {"a program here", [] { writeBytes("no-such-program-here.exe", "planted, not a program\n"); },
         ProgramEnd::How::notRunFromHere},
        {"a folder here", [] { std::filesystem::create_directory("no-such-program-here.exe"); },
         ProgramEnd::How::notFound},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        c.plant();
        const ProgramEnd end = System().runProgram("no-such-program-here", "x", "x.txt");
        EXPECT_EQ(end.how, c.how) << c.name;
        EXPECT_EQ(end.code, ERROR_FILE_NOT_FOUND) << c.name;
    }
}

}  // namespace
