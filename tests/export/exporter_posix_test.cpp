// Export failures that only a POSIX system can stage.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "system/files.h"

namespace {

TEST(ExportFile, UnreadableInputIsReported) {
    ScratchDir dir;
    std::filesystem::create_directories("data/Sub/items.ini");
    const Export e = runExport("Sub", "items");
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.err, "brannoway: cannot read \"data/Sub/items.ini\": Is a directory\n");
}

// A file size limit stands in for a full disk: an output that is a link
// to /dev/full lies outside the current folder and is refused unwritten.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int);
};

TEST(ExportFile, FailedWriteIsReported) {
    // Found when the output is closed, or already while it is written.
    for (const int nicknames : {1, 50000}) {
        ScratchDir dir;
        std::string ini = "[Item]\n";
        // Values longer than the limit; what the test captures of the
        // console stays below it.
        for (int i = 0; i < nicknames; ++i) ini += "nickname = " + std::string(200, 'v') + std::to_string(i) + "\n";
        writeBytes("data/Sub/items.ini", ini);
        Export e;
        {
            FileSizeLimit limit(150);
            e = runExport("Sub", "items");
        }
        EXPECT_FALSE(e.ok) << nicknames;
        EXPECT_EQ(e.err, "brannoway: cannot write \"items.txt\": " + errorText(EFBIG) + "\n") << nicknames;
    }
}

// Every link that leads to a file the export reads, directly or through
// another link, is refused like the file itself, and the file is kept.
TEST(ExportFile, SymbolicLinksToFilesBeingReadAreRefused) {
    ScratchDir dir;
    writeBytes("data/Sub/items.ini", "[Item]\nnickname = a\n");
    std::filesystem::create_symlink("data/Sub/items.ini", "items.txt");
    std::filesystem::create_symlink("data/Sub/items.ini", "hop.txt");
    writeBytes("data/Sub/chain.ini", "");
    std::filesystem::remove("data/Sub/chain.ini");
    std::filesystem::create_symlink("items.ini", "data/Sub/chain.ini");  // the input is itself a link
    std::filesystem::create_symlink("hop.txt", "chain.txt");
    for (const char* name : {"items", "chain"}) {
        const Export e = runExport("Sub", name);
        EXPECT_FALSE(e.ok) << name;
        EXPECT_EQ(e.err, "brannoway: will not write \"" + std::string(name) + ".txt\": the run is reading that file\n");
    }
    EXPECT_EQ(readBytes("data/Sub/items.ini"), "[Item]\nnickname = a\n");
}

// A link to where the converter is about to write its text: nothing is
// there when the output is created, so only the converted text, once it
// exists, shows that the output is the file being read.
TEST(ExportFile, LinkToTheConvertedTextIsRefusedOnceItExists) {
    ScratchDir dir;
    writeBytes("data/Bin/ships.ini", "BINI\n");
    writeBytes("converter/bini", "#!/bin/sh\nprintf 'nickname = s\\n' > \"$1.txt\"\n");
    std::filesystem::permissions("converter/bini", std::filesystem::perms::owner_all);
    std::filesystem::create_symlink("data/Bin/ships.ini.txt", "ships.txt");
    Export e;
    {
        ScopedVariable path("PATH", (dir.path() / "converter").c_str());
        e = runExport("Bin", "ships");
    }
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.err, "brannoway: will not write \"ships.txt\": the run is reading that file\n");
}

}  // namespace
