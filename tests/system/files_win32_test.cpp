// File calls on Windows: the system's messages, and a folder opened as a file.

#include <filesystem>
#include <string>
#include <windows.h>

#include <gtest/gtest.h>

#include "test_support.h"
#include "system/files.h"
#include "streams/textstream.h"

namespace {

TEST(ErrorText, IsTheSystemsMessageOnOneLine) {
    for (const int error : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL}) {
        const std::string text = errorText(error);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text.back(), ' ') << text;
    }
    EXPECT_EQ(errorText(0x7FFFFFF0), "error 2147483632");  // no message for it
}

TEST(TextStreamOpen, FolderCannotBeOpenedAsAFile) {
    System system;
    ScratchDir dir;
    std::filesystem::create_directory("folder");
    TextStream in("folder", system);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.error(), ERROR_ACCESS_DENIED);
}

}  // namespace
