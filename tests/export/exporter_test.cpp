#include "export/exporter.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failing_system.h"
#include "test_support.h"
#include "system/files.h"
#include "text/apstring.h"
#include "streams/messages.h"
#include "system/path_map.h"
#include "system/system.h"
#include "streams/textstream.h"

// The unit tests' data root is "data\", below the scratch directory.

namespace {

struct NicknameCase {
    std::string line;
    std::string written;
};

TEST(ExportFile, NicknameLineRule) {
    const std::vector<NicknameCase> cases = {
        {"nickname = item_01", "item_01\r\n"},
        {"nickname=item_01", ""},
        {"Nickname = item_01", ""},
        {"NICKNAME = item_01", ""},
        {" nickname = item_01", ""},
        {"nickname  = item_01", ""},
        {"nickname =", ""},
        {"nickname = ", "\r\n"},
        {"nickname = item_01 ; old", "item_01 ; old\r\n"},
        {"nickname = item_01   ", "item_01   \r\n"},
        {std::string("nickname = a\0b", 14), std::string("a\0b\r\n", 5)},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        // The first four characters go to the kind probe; the line under
        // test is the second one.
        writeBytes("data/Sub/items.ini", "[Item]\r\n" + c.line + "\r\n");
        const Export e = runExport("Sub", "items");
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(readBytes("items.txt"), c.written) << c.line;
    }
}

TEST(ExportFile, ValuesInFileOrderWithDuplicatesAndFinalLineWithoutEnd) {
    ScratchDir dir;
    writeBytes("data/Sub/items.ini",
               "[Item]\nnickname = b\nname = x\n\n[Item]\r\nnickname = a\r\nnickname = b\nnickname = last");
    const Export e = runExport("Sub", "items");
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.out, "Processing items.ini...Done!\n");
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(readBytes("items.txt"), "b\r\na\r\nb\r\nlast\r\n");
}

TEST(ExportFile, ProbeSwallowsTheStartOfTheFirstLine) {
    ScratchDir dir;
    writeBytes("data/Sub/first.ini", "nickname = item_01\nnickname = item_02\n");
    writeBytes("data/Sub/spaced.ini", " \r\n ni\tck\nnickname = x\n");  // probe: n i c k
    writeBytes("data/Sub/section.ini", "[Item]nickname = y\n");
    runExport("Sub", "first");
    runExport("Sub", "spaced");
    runExport("Sub", "section");
    EXPECT_EQ(readBytes("first.txt"), "item_02\r\n");
    EXPECT_EQ(readBytes("spaced.txt"), "x\r\n");
    EXPECT_EQ(readBytes("section.txt"), "");  // scan starts at "m]nickname = y"
}

TEST(ExportFile, ShortInputsExportNothing) {
    for (const char* content : {"", "  \n", "abc", "ab\n"}) {
        ScratchDir dir;
        writeBytes("data/Sub/short.ini", content);
        const Export e = runExport("Sub", "short");
        EXPECT_TRUE(e.ok) << content;
        EXPECT_EQ(readBytes("short.txt"), "") << content;
    }
}

TEST(ExportFile, MissingInputLeavesAnEmptiedOutputAndIsReported) {
    ScratchDir dir;
    writeBytes("items.txt", "from an earlier run\r\n");
    const Export e = runExport("Sub", "items");
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.out, "Processing items.ini...Done!\n");
    // The path as the system was given it.
    EXPECT_EQ(e.err, "brannoway: cannot open \"" + systemForm("data\\Sub\\items.ini") + "\": " +
                         reasonForMissing("data\\Sub\\items.ini") + "\n");
    EXPECT_EQ(readBytes("items.txt"), "");
}

TEST(ExportFile, OutputThatCannotBeCreatedIsReported) {
    ScratchDir dir;
    writeBytes("data/Sub/nowhere/items.ini", "[Item]\nnickname = a\n");
    const Export e = runExport("Sub", "nowhere\\items");
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.out, "Processing nowhere\\items.ini...Done!\n");
    EXPECT_EQ(e.err, "brannoway: cannot create \"nowhere\\items.txt\": " + reasonForMissing("nowhere\\items.txt") + "\n");
}

TEST(ExportFile, SameNameInAnotherFolderReplacesTheOutput) {
    ScratchDir dir;
    writeBytes("data/One/items.ini", "[Item]\nnickname = one\n");
    writeBytes("data/Two/items.ini", "[Item]\nnickname = two\n");
    runExport("One", "items");
    runExport("Two", "items");
    EXPECT_EQ(readBytes("items.txt"), "two\r\n");
}

TEST(ExportFile, EmptyFolderAndNameAreUsedAsGiven) {
    ScratchDir dir;
    writeBytes("data/ items.ini", "[Item]\nnickname = spaced\n");
    writeBytes("data/Sub/.ini", "[Item]\nnickname = unnamed\n");
    runExport("", " items");
    runExport("Sub", "");
    EXPECT_EQ(readBytes(" items.txt"), "spaced\r\n");
    EXPECT_EQ(readBytes(".txt"), "unnamed\r\n");
}

// An existing output that stays empty is marked written all the same, as
// a tool that judges outputs by their time expects of a run that made it.
TEST(ExportFile, EmptyOutputFromAnEarlierRunIsMarkedWritten) {
    ScratchDir dir;
    writeBytes("data/Sub/items.ini", "[Item]\nname = a\n");
    writeBytes("items.txt", "");
    const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time("items.txt", earlier);
    EXPECT_TRUE(runExport("Sub", "items").ok);
    EXPECT_EQ(readBytes("items.txt"), "");
    EXPECT_GT(std::filesystem::last_write_time("items.txt"), earlier + std::chrono::hours(24));
}

// A converter double: it writes the converted text where the converter
// would, and counts its runs.
class WritingConverter : public System {
public:
    ProgramEnd runProgram(const char*, const SystemPath&, const SystemPath& writes) override {
        ++runs;
        writeBytes(writes.bytes(), "nickname = s\n");
        return {ProgramEnd::How::exited, 0};
    }
    int runs = 0;
};

struct RefusedCase {
    const char* name;       // as listed; its output is refused
    const char* refusal;    // nullptr: refused on POSIX, not created on Windows
};

// A refused output refuses only the writing: the converter runs and its
// text is removed, as for an output that cannot be created, and the
// console shows its run; nothing is written to the refused name.
TEST(ExportFile, RefusedOutputOfABinaryInputStillRunsTheConverter) {
    const std::vector<RefusedCase> cases = {
        {"ships", nullptr},  // a folder named ships.txt
        {"..\\ships", "it is outside the current folder"},
    };
    for (const RefusedCase& c : cases) {
        ScratchDir dir;
        std::filesystem::create_directories("run/ships.txt");
        std::filesystem::current_path("run");
        writeBytes("data/Bin/ships.ini", "BINI\nnickname = s\n");
        writeBytes("data/ships.ini", "BINI\nnickname = s\n");
        WritingConverter system;
        const Export e = runExport("Bin", c.name, system);
        const std::string output = std::string(c.name) + ".txt";
        EXPECT_FALSE(e.ok) << c.name;
        EXPECT_EQ(e.out, std::string("Processing ") + c.name + ".ini...\nDone!\n") << c.name;
        if (c.refusal != nullptr)
            EXPECT_EQ(e.err, "brannoway: will not write \"" + output + "\": " + c.refusal + "\n") << c.name;
        else
            EXPECT_TRUE(e.err.find(" \"" + output + "\": ") != std::string::npos && e.err.find('\n') == e.err.size() - 1)
                << e.err;
        EXPECT_EQ(system.runs, 1) << c.name;
        EXPECT_FALSE(std::filesystem::exists("data/Bin/ships.ini.txt")) << c.name;
        EXPECT_FALSE(std::filesystem::exists("data/ships.ini.txt")) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty("ships.txt")) << c.name;
        EXPECT_FALSE(std::filesystem::exists("../ships.txt")) << c.name;
    }
}

struct MissingCase {
    const char* label;
    std::vector<const char*> names;  // exported from Sub, in this order
    bool everyInputMissing;
};

// Exports whose input was not there are counted: when that is every one,
// the DATA folder may be the wrong one.
TEST(ExportFile, EveryInputMissingOnlyWhenNoExportFoundItsInput) {
    const std::vector<MissingCase> cases = {
        {"none there", {"gone", "absent"}, true},
        {"the one there last", {"gone", "items"}, false},
        {"the one there first", {"items", "gone"}, false},
        {"a folder on the way missing", {"deeper\\gone"}, true},
        {"there, but its output not created", {"gone", "nowhere\\items"}, false},
        {"nothing exported", {}, false},
    };
    for (const MissingCase& c : cases) {
        ScratchDir dir;
        writeBytes("data/Sub/items.ini", "[Item]\nnickname = a\n");
        writeBytes("data/Sub/nowhere/items.ini", "[Item]\nnickname = a\n");
        System system;
        Messages messages = Messages::capturing();
        const ProtectedFiles none(system);
        PathMap paths(system);
        Exporter exporter(paths.map("data\\"), paths, messages, none, system);
        for (const char* name : c.names) exporter.exportFile("Sub", name);
        EXPECT_EQ(exporter.everyInputMissing(), c.everyInputMissing) << c.label;
    }
}

// An existing output is opened as it is, and emptied only once the probe
// has shown what the input is, before a converter runs; then written. The
// order is read from the calls the export makes.
TEST(ExportSteps, ExistingOutputIsEmptiedOnlyAfterTheProbe) {
    using Call = FailingSystem::Call;
    for (const bool binary : {false, true}) {
        ScratchDir dir;
        writeBytes("data/Sub/items.ini", binary ? "BINI\nnickname = a\n" : "[Item]\nnickname = a\n");
        writeBytes("items.txt", "from an earlier run\r\n");
        FailingSystem system;  // fails nothing
        FailingSystem converterDone(1, {ProgramEnd::How::exited, 0});
        const Export e = runExport("Sub", "items", binary ? converterDone : system);
        const std::vector<Call>& log = binary ? converterDone.log() : system.log();
        const auto first = [&log](Call call) { return std::find(log.begin(), log.end(), call) - log.begin(); };
        EXPECT_LT(first(Call::openExistingForWriting), first(Call::readFile)) << binary;
        EXPECT_LT(first(Call::readFile), first(Call::emptyFile)) << binary;
        EXPECT_EQ(std::count(log.begin(), log.end(), Call::emptyFile), 1) << binary;
        if (binary) {
            EXPECT_LT(first(Call::emptyFile), first(Call::runProgram));
            EXPECT_EQ(readBytes("items.txt"), "");  // the stand-in wrote no text: nothing to scan
        } else {
            EXPECT_TRUE(e.ok) << e.err;
            EXPECT_LT(first(Call::emptyFile), first(Call::writeFile));
            EXPECT_EQ(readBytes("items.txt"), "a\r\n");
        }
    }
}

}  // namespace
