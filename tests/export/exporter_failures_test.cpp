// Every way an export's calls to the system can fail, staged through a
// double of the system on every platform: each gives its one problem line,
// the export goes on as far as it can, and nothing is lost.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failing_system.h"
#include "test_support.h"
#include "system/files.h"

namespace {

using Call = FailingSystem::Call;

constexpr int failure = 5;  // any code: each platform words it its own way

std::string line(const std::string& what, const std::string& path, const std::string& reason) {
    return "brannoway: " + what + " \"" + path + "\": " + reason + "\n";
}

const std::string textIni = "[Item]\nnickname = a\nnickname = b\n";

struct FileCase {
    const char* name;
    Call call;
    int nth;
    bool outputExists;      // an output from an earlier run is there
    std::string problem;    // the one problem line, the path and reason filled in below
    std::string written;    // what the output holds afterwards
};

TEST(ExporterFailures, EachFileCallThatFailsIsReportedOnce) {
    const std::string input = systemForm("data\\Sub\\items.ini");
    const std::string reason = errorText(failure);
    const std::vector<FileCase> cases = {
        {"input not opened", Call::openForReading, 1, false, line("cannot open", input, reason), ""},
        {"input not read", Call::readFile, 1, false, line("cannot read", input, reason), ""},
        {"existing output not emptied", Call::emptyFile, 1, true, line("cannot create", "items.txt", reason),
         "from an earlier run\r\n"},
        {"output not written", Call::writeFile, 1, false, line("cannot write", "items.txt", reason), ""},
        // The input is closed first; then the output, whose close says
        // whether the last of it arrived.
        {"output not closed", Call::closeFile, 2, false, line("cannot write", "items.txt", reason), "a\r\nb\r\n"},
    };
    for (const FileCase& c : cases) {
        ScratchDir dir;
        writeBytes("data/Sub/items.ini", textIni);
        if (c.outputExists) writeBytes("items.txt", "from an earlier run\r\n");
        FailingSystem system(c.call, c.nth, failure);
        const Export e = runExport("Sub", "items", system);
        EXPECT_FALSE(e.ok) << c.name;
        EXPECT_EQ(e.out, "Processing items.ini...Done!\n") << c.name;
        EXPECT_EQ(e.err, c.problem) << c.name;
        EXPECT_EQ(readBytes("items.txt"), c.written) << c.name;
        EXPECT_EQ(system.filesOpen(), 0) << c.name;
    }
}

// An existing output that cannot be opened as it is (a link on POSIX, or
// any other refusal), or whose status cannot be read once opened (it is
// closed first), is checked and written by its name instead.
TEST(ExporterFailures, ExistingOutputNotTakenAsItIsIsWrittenByName) {
    struct ByNameCase {
        Call fails;
        Call madeOnce;  // the call that shows the way taken
    };
    for (const ByNameCase& c : {ByNameCase{Call::openExistingForWriting, Call::createForWriting},
                                ByNameCase{Call::statusOf, Call::statusOf}}) {
        ScratchDir dir;
        writeBytes("data/Sub/items.ini", textIni);
        writeBytes("items.txt", "from an earlier run, longer than what replaces it\r\n");
        FailingSystem system(c.fails, 1, failure);
        const Export e = runExport("Sub", "items", system);
        const int kind = static_cast<int>(c.fails);
        EXPECT_TRUE(e.ok) << kind;
        EXPECT_EQ(e.err, "") << kind;
        EXPECT_EQ(readBytes("items.txt"), "a\r\nb\r\n") << kind;
        EXPECT_EQ(system.calls(c.madeOnce), 1) << kind;
        EXPECT_EQ(system.filesOpen(), 0) << kind;
    }
}

TEST(ExporterFailures, ClosingTheInputIsNoProblem) {
    ScratchDir dir;
    writeBytes("data/Sub/items.ini", textIni);
    FailingSystem system(Call::closeFile, 1, failure);
    const Export e = runExport("Sub", "items", system);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(readBytes("items.txt"), "a\r\nb\r\n");
}

struct ConverterCase {
    const char* name;
    ProgramEnd end;
    std::string problem;
};

// The converter is never really run here: the double answers for it, and
// the converted text is whatever the test left beside the binary file.
TEST(ExporterFailures, ConverterThatFailsIsReportedOnce) {
    const std::string binary = systemForm("data\\Bin\\ships.ini");
    const std::vector<ConverterCase> cases = {
        {"not found", {ProgramEnd::How::notFound, failure},
         line("cannot convert", binary, std::string("cannot find the converter \"bini\" ") + programSearchPlaces())},
        {"only in the current folder", {ProgramEnd::How::notRunFromHere, failure},
         line("cannot convert", binary,
              std::string("cannot find the converter \"bini\" ") + programSearchPlaces() +
                  "; the bini.exe in the current folder is not run from there: "
                  "move it beside brannoway.exe or into a folder on PATH")},
        {"not started", {ProgramEnd::How::notStarted, failure}, line("cannot start bini for", binary, errorText(failure))},
        {"exit status", {ProgramEnd::How::exited, 3}, line("bini failed on", binary, "exit status 3")},
        {"signal", {ProgramEnd::How::signalled, 9}, line("bini failed on", binary, "ended by signal 9")},
        {"exception", {ProgramEnd::How::crashed, static_cast<int>(0xC0000005u)},
         line("bini failed on", binary, "exit status 0xC0000005")},
        {"lost", {ProgramEnd::How::lost, failure}, line("cannot wait for bini on", binary, errorText(failure))},
    };
    for (const ConverterCase& c : cases) {
        ScratchDir dir;
        writeBytes("data/Bin/ships.ini", "BINI\nnickname = never\n");
        FailingSystem system(1, c.end);
        const Export e = runExport("Bin", "ships", system);
        EXPECT_FALSE(e.ok) << c.name;
        EXPECT_EQ(e.out, "Processing ships.ini...\nDone!\n") << c.name;
        EXPECT_EQ(e.err, c.problem) << c.name;
        EXPECT_EQ(system.calls(Call::runProgram), 1) << c.name;
        EXPECT_EQ(readBytes("ships.txt"), "") << c.name;
        EXPECT_EQ(readBytes("data/Bin/ships.ini"), "BINI\nnickname = never\n") << c.name;
    }
}

TEST(ExporterFailures, OldConvertedTextThatCannotBeRemovedStopsTheConversion) {
    ScratchDir dir;
    writeBytes("data/Bin/ships.ini", "BINI\nnickname = never\n");
    writeBytes("data/Bin/ships.ini.txt", "nickname = stale\n");
    FailingSystem system(Call::removeFile, 1, failure);
    const Export e = runExport("Bin", "ships", system);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.err, line("cannot remove the old converted text", systemForm("data\\Bin\\ships.ini.txt"),
                          errorText(failure)));
    EXPECT_EQ(system.calls(Call::runProgram), 0);  // never run: its work could not be told from the old
    EXPECT_EQ(readBytes("ships.txt"), "");
    EXPECT_EQ(readBytes("data/Bin/ships.ini.txt"), "nickname = stale\n");
}

// The converted text is removed as soon as it has been opened (here: once
// the converter ran, or could not be found); one that cannot be removed is
// said with the reason.
TEST(ExporterFailures, ConvertedTextThatCannotBeRemovedIsReported) {
    ScratchDir dir;
    writeBytes("data/Bin/ships.ini", "BINI\nnickname = never\n");
    std::filesystem::create_directory("nothing");
    const ScopedVariable noConverter("PATH", (std::filesystem::current_path() / "nothing").string().c_str());
    FailingSystem system(Call::removeFile, 2, failure);  // the first removes an old text
    const Export e = runExport("Bin", "ships", system);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.err, line("cannot convert", systemForm("data\\Bin\\ships.ini"),
                          std::string("cannot find the converter \"bini\" ") + programSearchPlaces()) +
                         line("cannot remove the converted text", systemForm("data\\Bin\\ships.ini.txt"),
                              errorText(failure)));
    EXPECT_EQ(system.calls(Call::removeFile), 2);
}

}  // namespace
