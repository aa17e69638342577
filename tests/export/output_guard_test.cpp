// The guard's answers for an export's output, as tables: how the output
// is opened, or why it is refused, with the system calls each answer
// takes in their order, recorded by a FailingSystem; and the two looks at
// the converter's text. Every output here is placed inside the current
// folder: the places themselves are output_place's tests.

#include "export/output_guard.h"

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

struct OpenCase {
    const char* name;
    const char* input;       // as the list would spell it
    const char* output;
    bool outputExists;       // a regular file from an earlier run
    bool outputProtected;    // a file the run reads, as the list is
    Call fails;              // the first call of this kind fails (count: none does)
    Way way;
    std::string refusal;     // empty when not refused
    std::vector<Call> calls;  // the guard's calls, in their order
};

TEST(OutputGuard, OpenAnswersWithItsCallsInOrder) {
    const std::vector<OpenCase> cases = {
        {"made new", "data\\Sub\\items.ini", "items.txt", false, false, Call::count, Way::createdNew, "",
         {Call::openExistingForWriting, Call::createNewFile}},
        {"not made new: created by its name, which says why", "data\\Sub\\items.ini", "items.txt", false, false,
         Call::createNewFile, Way::byName, "", {Call::openExistingForWriting, Call::createNewFile}},
        {"existing, opened as it is", "data\\Sub\\items.ini", "items.txt", true, false, Call::count, Way::asItIs, "",
         {Call::openExistingForWriting, Call::statusOf, Call::identityOf}},
        {"the input itself, refused once open", "items.txt", "items.txt", true, false, Call::count, Way::refused,
         readRefusal, {Call::openExistingForWriting, Call::statusOf, Call::identityOf, Call::closeFile}},
        {"a protected file, refused once open", "data\\Sub\\items.ini", "filelist.txt", true, true, Call::count,
         Way::refused, readRefusal, {Call::openExistingForWriting, Call::statusOf, Call::closeFile}},
        {"status unknown: closed, checked by its name", "data\\Sub\\items.ini", "items.txt", true, false,
         Call::statusOf, Way::byName, "",
         {Call::openExistingForWriting, Call::statusOf, Call::closeFile, Call::identityOfPath, Call::identityOf,
          Call::identityOfPath}},
        {"not opened as it is: checked by its name", "data\\Sub\\items.ini", "items.txt", true, false,
         Call::openExistingForWriting, Way::byName, "",
         {Call::openExistingForWriting, Call::identityOfPath, Call::identityOf, Call::identityOfPath}},
        {"not opened as it is, the input itself", "items.txt", "items.txt", true, false,
         Call::openExistingForWriting, Way::refused, readRefusal,
         {Call::openExistingForWriting, Call::identityOfPath, Call::identityOf}},
        {"not opened as it is, a protected file", "data\\Sub\\items.ini", "filelist.txt", true, true,
         Call::openExistingForWriting, Way::refused, readRefusal,
         {Call::openExistingForWriting, Call::identityOfPath}},
        {"not opened as it is, the converted text", "data\\Sub\\items.ini", "data\\Sub\\items.ini.txt", true, false,
         Call::openExistingForWriting, Way::refused, readRefusal,
         {Call::openExistingForWriting, Call::identityOfPath, Call::identityOf, Call::identityOfPath}},
    };
    for (const OpenCase& c : cases) {
        ScratchDir dir;
        writeBytes("data/Sub/items.ini", "[Item]\nnickname = a\n");
        writeBytes("filelist.txt", "Sub, items\n");
        if (c.outputExists) writeBytes(systemForm(c.output), "from an earlier run\r\n");
        FailingSystem system(c.fails, 1, failure);
        const PathMap paths(system);
        ProtectedFiles protectedFiles(system);
        TextStream list(paths.map("filelist.txt"), system);
        if (c.outputProtected) protectedFiles.add(list, paths.map("filelist.txt"));
        const SystemPath inputPath = paths.map(c.input);
        const TextStream input(inputPath, system);
        const OutputGuard guard(protectedFiles, system);
        const std::size_t before = system.log().size();

        OutputOpening opening = guard.open(paths.map(c.output), inputPath, input);

        const std::vector<Call> calls(system.log().begin() + static_cast<std::ptrdiff_t>(before), system.log().end());
        EXPECT_EQ(static_cast<int>(opening.way), static_cast<int>(c.way)) << c.name;
        EXPECT_EQ(opening.refusal == nullptr ? "" : std::string(opening.refusal), c.refusal) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
        // A file is handed over only when it was opened, as it is or made new.
        const bool handed = c.way == Way::asItIs || c.way == Way::createdNew;
        EXPECT_EQ(opening.file.isOpen(), handed) << c.name;
        EXPECT_EQ(opening.existing.regular, c.way == Way::asItIs) << c.name;
        opening.file.close();
        EXPECT_EQ(system.filesOpen(), 2) << c.name;  // the list and the input: nothing of the output left open
        // Nothing the guard refused or opened as it is was emptied.
        if (c.outputExists) {
            EXPECT_EQ(readBytes(systemForm(c.output)), "from an earlier run\r\n") << c.name;
        }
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
