// The guard's answers for an export's output, as tables: how the output
// is opened, or why it is refused, and that the guard writes, empties and
// leaves open nothing of it; and the two looks at the converter's text.
// Every output here is placed inside the current folder: the places
// themselves are output_place's tests.

#include "export/output_guard.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failing_system.h"
#include "test_support.h"
#include "system/files.h"
#include "system/path_map.h"
#include "streams/textstream.h"

namespace {

using Call = FailingSystem::Call;
using Way = OutputOpening::Way;

constexpr int failure = 5;  // neither "missing" nor "exists" on either platform
const std::string readRefusal = "the run is reading that file";
constexpr char earlierRun[] = "from an earlier run\r\n";

const char* nameOf(Way way) {
    switch (way) {
    case Way::asItIs: return "opened as it is";
    case Way::createdNew: return "made new";
    case Way::notOpened: return "not opened";
    case Way::refused: return "refused";
    }
    return "?";
}

struct OpenCase {
    const char* name;
    const char* input;       // as the list would spell it
    const char* output;
    bool outputExists;       // a regular file from an earlier run
    bool outputProtected;    // a file the run reads, as the list is
    Call fails;              // the first call of this kind fails (count: none does)
    Way way;
    std::string refusal;     // empty when not refused
};

// A file the open hands over is the output, opened as it was or made new
// and empty. Any other answer leaves the output as it was: an existing
// one unchanged, a missing one still missing (created later by its name,
// which says why not). An output the open could not take as it is is
// still told by what it is, by its name: the input itself, a protected
// file and the converted text are refused that way too.
TEST(OutputGuard, OpenHandsOverTheOutputOrLeavesItAsItWas) {
    const std::vector<OpenCase> cases = {
        {"made new", "data\\Sub\\items.ini", "items.txt", false, false, Call::count, Way::createdNew, ""},
        {"not made new: left to be created by its name", "data\\Sub\\items.ini", "items.txt", false, false,
         Call::createNewFile, Way::notOpened, ""},
        {"existing, opened as it is", "data\\Sub\\items.ini", "items.txt", true, false, Call::count, Way::asItIs,
         ""},
        {"the input itself, refused once open", "items.txt", "items.txt", true, false, Call::count, Way::refused,
         readRefusal},
        {"a protected file, refused once open", "data\\Sub\\items.ini", "filelist.txt", true, true, Call::count,
         Way::refused, readRefusal},
        {"status unknown: closed, taken by its name", "data\\Sub\\items.ini", "items.txt", true, false,
         Call::statusOf, Way::notOpened, ""},
        {"status unknown, the input itself", "items.txt", "items.txt", true, false, Call::statusOf, Way::refused,
         readRefusal},
        {"status unknown, a protected file", "data\\Sub\\items.ini", "filelist.txt", true, true, Call::statusOf,
         Way::refused, readRefusal},
        {"not opened as it is: taken by its name", "data\\Sub\\items.ini", "items.txt", true, false,
         Call::openExistingForWriting, Way::notOpened, ""},
        {"not opened as it is, the input itself", "items.txt", "items.txt", true, false,
         Call::openExistingForWriting, Way::refused, readRefusal},
        {"not opened as it is, a protected file", "data\\Sub\\items.ini", "filelist.txt", true, true,
         Call::openExistingForWriting, Way::refused, readRefusal},
        {"not opened as it is, the converted text", "data\\Sub\\items.ini", "data\\Sub\\items.ini.txt", true, false,
         Call::openExistingForWriting, Way::refused, readRefusal},
    };
    for (const OpenCase& c : cases) {
        ScratchDir dir;
        writeBytes("data/Sub/items.ini", "[Item]\nnickname = a\n");
        writeBytes("filelist.txt", "Sub, items\n");
        const std::string output = systemForm(c.output);
        if (c.outputExists) writeBytes(output, earlierRun);
        FailingSystem system(c.fails, 1, failure);
        const PathMap paths(system);
        ProtectedFiles protectedFiles(system);
        TextStream list(paths.map("filelist.txt"), system);
        if (c.outputProtected) protectedFiles.add(list, paths.map("filelist.txt"));
        const SystemPath inputPath = paths.map(c.input);
        const TextStream input(inputPath, system);
        const OutputGuard guard(protectedFiles, system);

        OutputOpening opening = guard.open(paths.map(c.output), inputPath, input);

        EXPECT_STREQ(nameOf(opening.way), nameOf(c.way)) << c.name;
        EXPECT_EQ(opening.refusal == nullptr ? "" : std::string(opening.refusal), c.refusal) << c.name;
        const bool handed = c.way == Way::asItIs || c.way == Way::createdNew;
        EXPECT_EQ(opening.file.isOpen(), handed) << c.name;
        EXPECT_EQ(opening.existing.regular, c.way == Way::asItIs) << c.name;
        opening.file.close();
        EXPECT_EQ(system.filesOpen(), 2) << c.name;  // the list and the input: nothing of the output left open
        if (c.outputExists)
            EXPECT_EQ(readBytes(output), earlierRun) << c.name;  // neither written nor emptied
        else if (c.way == Way::createdNew)
            EXPECT_EQ(readBytes(output), "") << c.name;
        else
            EXPECT_FALSE(std::filesystem::exists(output)) << c.name;  // nothing made in its place
        EXPECT_EQ(readBytes("data/Sub/items.ini"), "[Item]\nnickname = a\n") << c.name;  // the input untouched
    }
}

// A system that never opens an existing output as it is: the guard then
// takes the output by its name, and looks where that leads.
class NoOpenAsItIs : public FailingSystem {
public:
    using FailingSystem::FailingSystem;
    Opened openExistingForWriting(const SystemPath&) override { return {OwnedFile(), failure}; }
};

// An output whose place cannot be told is refused as one outside the
// current folder, untouched: before it is opened (a path into a folder),
// and when it is taken by its name (a name that may be a link to nothing).
TEST(OutputGuard, OutputWhosePlaceCannotBeToldIsRefused) {
    const std::string outside = "it is outside the current folder";
    for (const bool fails : {false, true}) {
        ScratchDir dir;
        writeBytes("data/Sub/items.ini", "[Item]\nnickname = a\n");
        writeBytes("Out/items.txt", earlierRun);
        writeBytes("items.txt", earlierRun);
        const auto said = [](const char* answer) { return answer == nullptr ? std::string() : std::string(answer); };
        {
            FailingSystem system(Call::placeOfOutput, fails ? 1 : 0, failure);
            const PathMap paths(system);
            const ProtectedFiles none(system);
            const OutputGuard guard(none, system);
            EXPECT_EQ(said(guard.refusalBeforeOpening(paths.map("Out\\items.txt"))), fails ? outside : "") << fails;
        }
        NoOpenAsItIs system(Call::isLinkToNothing, fails ? 1 : 0, failure);
        const PathMap paths(system);
        const ProtectedFiles none(system);
        const SystemPath inputPath = paths.map("data\\Sub\\items.ini");
        const TextStream input(inputPath, system);
        const OutputGuard guard(none, system);
        OutputOpening opening = guard.open(paths.map("items.txt"), inputPath, input);
        EXPECT_STREQ(nameOf(opening.way), nameOf(fails ? Way::refused : Way::notOpened)) << fails;
        EXPECT_EQ(said(opening.refusal), fails ? outside : "") << fails;
        EXPECT_FALSE(opening.file.isOpen()) << fails;
        EXPECT_EQ(system.calls(Call::isLinkToNothing), 1) << fails;
        EXPECT_EQ(readBytes("items.txt"), earlierRun) << fails;
        EXPECT_EQ(readBytes("Out/items.txt"), earlierRun) << fails;
    }
}

struct ConvertedTextCase {
    const char* name;
    const char* output;  // the file the output is
    bool refused;
};

// The converter writes its text beside the input, at <input>.txt: an
// output that is that file, however named, is refused before the
// converter runs (an output opened as it is) and after (a link made to
// the text it wrote, which the input then reads).
TEST(OutputGuard, OutputThatIsTheConvertedTextIsRefused) {
    const std::vector<ConvertedTextCase> cases = {
        {"the converted text", "data\\Bin\\ships.ini.txt", true},
        {"another file", "ships.txt", false},
        {"the binary file itself", "data\\Bin\\ships.ini", false},
    };
    for (const ConvertedTextCase& c : cases) {
        ScratchDir dir;
        writeBytes("data/Bin/ships.ini", "BINI\n");
        writeBytes("data/Bin/ships.ini.txt", "nickname = s\n");
        writeBytes("ships.txt", "from an earlier run\r\n");
        System system;
        const PathMap paths(system);
        const ProtectedFiles none(system);
        const OutputGuard guard(none, system);
        const SystemPath outputPath = paths.map(c.output);
        const std::string refusal = c.refused ? readRefusal : "";
        const auto said = [](const char* answer) { return answer == nullptr ? std::string() : std::string(answer); };

        FileId existing;
        ASSERT_EQ(system.identityOfPath(outputPath, existing), 0) << c.name;
        EXPECT_EQ(said(guard.refusalOfConvertedText(existing, paths.map("data\\Bin\\ships.ini"))), refusal) << c.name;

        const TextStream convertedText(paths.map("data\\Bin\\ships.ini.txt"), system);
        EXPECT_EQ(said(guard.refusalAfterConverting(outputPath, convertedText)), refusal) << c.name;
    }
}

}  // namespace
