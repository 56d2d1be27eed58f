/*
 * Exercises file writing in a scratch folder against links, long names, impossible paths and a
 * size limit. After most steps the folder's entries are counted, which shows whether a temporary
 * file was left behind. Failures are provoked in ways that also work for root: a regular file used
 * as a folder, and a lowered RLIMIT_FSIZE.
 */
#include "common/safe_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "common/file_bytes.h"
#include "support/scratch_folder.h"

namespace dede {
namespace {

namespace fs = std::filesystem;

// Counts direct entries only, names with a leading dot included, so leftover temporary files show
// up here.
std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A soft file-size limit for the scope: writes beyond it fail with EFBIG
// (the signal that would end the program is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // The handler comes back after the limit, so SIGXFSZ is never active while the low limit
        // holds.
        std::signal(SIGXFSZ, old_handler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another scope.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(SafeFile, ReplacesWhatIsAtTheNameAndNeverWritesThroughALink) {
    ScratchFolder folder;
    const fs::path dir = folder.path();
    std::ofstream(dir / "precious.txt") << "keep me";
    // With ".jpg" this makes 254 bytes. That leaves one byte below the usual limit of 255, too few
    // for a temporary name that adds its own marks to the full one.
    const std::string long_ascii(250, 'a');
    std::string long_cjk;
    while (long_cjk.size() + 3 <= 255) long_cjk += "图";  // 255 bytes: the limit itself
    struct Case {
        const char* name;
        std::string file;
        bool plant_link;
    };
    // The two long names get no file beforehand, so these rows cover creating as well as
    // replacing.
    const Case cases[] = {
        {"a link planted at the name", "report.html", true},
        {"an existing file", "report.csv", false},
        {"a 250-byte name", long_ascii + ".jpg", false},
        {"a name at the limit, cut inside CJK for the temporary one", long_cjk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir / c.file;
        if (c.plant_link)
            fs::create_symlink(dir / "precious.txt", target);
        else if (c.file.size() < 200)
            std::ofstream(target) << "old";
        std::string error;
        ASSERT_TRUE(write_file_safely(target, "new", error)) << error;
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(read_file_bytes(target.string()), "new");
        EXPECT_EQ(read_file_bytes((dir / "precious.txt").string()), "keep me");
        // Mode 0644 exactly, whether the name held a link, a file or nothing.
        EXPECT_EQ(
            (fs::status(target).permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
    // Four targets and precious.txt.
    EXPECT_EQ(entries(dir), 5u);  // no temporary file left
}

TEST(SafeFile, AFailedWriteNamesItsReasonAndLeavesNoFile) {
    ScratchFolder folder;
    const fs::path dir = folder.path();
    std::ofstream(dir / "a-file") << "x";
    std::string error;
    // A folder that cannot exist (even for root): its parent is a file.
    EXPECT_FALSE(write_file_safely(dir / "a-file" / "report.html", "x", error));
    EXPECT_NE(error.find("a-file/report.html: Not a directory"), std::string::npos) << error;

    {
        // The 10000 bytes cross the limit partway through. The inner scope lifts it again before
        // anything else is written.
        const FileSizeLimit limit(4096);
        EXPECT_FALSE(write_file_safely(dir / "big.html", std::string(10000, 'x'), error));
    }
    EXPECT_NE(error.find("文件超过系统允许的大小"), std::string::npos) << error;
    // Asked for directly, as a full disk is hard to arrange in a test.
    EXPECT_EQ(write_failure_text(ENOSPC), "No space left on device（磁盘已满）");
    EXPECT_EQ(entries(dir), 1u);  // nothing but a-file
}

TEST(SafeFile, RemovesOnlyTheTemporaryFilesOfKilledWrites) {
    ScratchFolder folder;
    const fs::path dir = folder.path();
    // Of the eight entries only the first two go. The others lack the leading dot or the ".part-"
    // mark, or have five characters after it instead of six.
    for (const char* name : {".a.jpg.part-Ab12Cd", ".x.part-123456", "a.jpg", ".hidden", "a.part-123456",
                             ".b.part-12345", "sub"})
        std::ofstream(dir / name) << "x";
    fs::create_directory(dir / "folder.part-abcdef");
    EXPECT_EQ(remove_partial_files(dir), 2);
    EXPECT_FALSE(fs::exists(dir / ".a.jpg.part-Ab12Cd"));
    EXPECT_EQ(entries(dir), 6u);
}

TEST(AppendFile, StartsANewFileInsteadOfFollowingALinkAndTellsAFailedWrite) {
    ScratchFolder folder;
    const fs::path dir = folder.path();
    std::ofstream(dir / "precious.txt") << "keep me";
    fs::create_symlink(dir / "precious.txt", dir / "log.txt");
    {
        AppendFile log(dir / "log.txt");
        log.write("line 1\n");
        log.write("line 2\n");
        // The result is read after close(), when everything written has had its chance to fail.
        log.close();
        EXPECT_TRUE(log.ok()) << log.error();
    }
    EXPECT_FALSE(fs::is_symlink(dir / "log.txt"));
    EXPECT_EQ(read_file_bytes((dir / "log.txt").string()), "line 1\nline 2\n");
    EXPECT_EQ(read_file_bytes((dir / "precious.txt").string()), "keep me");

    AppendFile nowhere(dir / "precious.txt" / "log.txt");
    EXPECT_FALSE(nowhere.ok());
    {
        const FileSizeLimit limit(4096);
        AppendFile big(dir / "big.txt");
        // write() does not report the failure itself; it is kept and read from error().
        big.write(std::string(100000, 'x'));
        big.close();
        EXPECT_NE(big.error().find("文件超过系统允许的大小"), std::string::npos) << big.error();
    }
}

}  // namespace
}  // namespace dede
