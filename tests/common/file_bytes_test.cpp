#include "common/file_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_folder.h"

namespace dede {
namespace {

TEST(CopyFileBytes, CopiesEveryByteAndNeverEmptiesTheSource) {
    ScratchFolder folder;
    // Past one piece of the copy, with NUL and line-end bytes that must stay.
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7 % 256);
    const std::string source = folder.write("a.bin", bytes);
    EXPECT_EQ(copy_file_bytes(source, folder.file("b.bin")), CopyOutcome::copied);
    EXPECT_EQ(ScratchFolder::read(folder.file("b.bin")), bytes);

    // An earlier, longer copy is replaced whole.
    folder.write("short.bin", "ab");
    EXPECT_EQ(copy_file_bytes(folder.file("short.bin"), folder.file("b.bin")), CopyOutcome::copied);
    EXPECT_EQ(ScratchFolder::read(folder.file("b.bin")), "ab");

    // Onto itself, also by another spelling of its path: left as it is.
    EXPECT_EQ(copy_file_bytes(source, folder.path() + "/./a.bin"), CopyOutcome::copied);
    EXPECT_EQ(ScratchFolder::read(source), bytes);

    EXPECT_EQ(copy_file_bytes(folder.file("missing"), folder.file("c.bin")), CopyOutcome::unreadable);
    EXPECT_FALSE(std::filesystem::exists(folder.file("c.bin")));
    EXPECT_EQ(copy_file_bytes(source, folder.file("no/such/folder/c.bin")), CopyOutcome::not_written);
}

}  // namespace
}  // namespace dede
