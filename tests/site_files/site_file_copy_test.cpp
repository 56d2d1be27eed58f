/*
 * Checks copying files from one site root to another by the addresses found in content, and that
 * neither reading nor writing leaves the two roots. `SiteFolders` lays out both roots with
 * symbolic links and a file beside them as bait; `copy_all` takes the addresses from `kBody`
 * through `scan_body` and hands each one to `SiteFileCopy`, so scanning and copying are tested
 * together. A refusal can come from the address itself or from where a link leads on disk, on the
 * source or the destination side. The last test takes the address rules alone, without touching
 * the disk.
 */
#include "site_files/site_file_copy.h"

#include <gtest/gtest.h>

#include "site_files/site_addresses.h"
#include "support/scratch_folder.h"

using namespace dede::site_files;

namespace dede::site_migration {
namespace {

namespace fs = std::filesystem;

// A DedeCMS root, a NuvokCMS root that already holds two of the files, and
// a secret beside both roots that no address may reach.
struct SiteFolders {
    // Comes first because both root paths below are initialised from it.
    ScratchFolder folder;
    fs::path dede = fs::path(folder.path()) / "dede";
    fs::path nuvok = fs::path(folder.path()) / "nuvok";

    SiteFolders() {
        // The files are written before the links are made, since `create_symlink` does not create
        // missing parent folders.
        folder.write("dede/uploads/allimg/a.jpg", "picture a");
        folder.write("dede/uploads/中 文.jpg", "picture zh");
        folder.write("dede/uploads/a&b.jpg", "picture amp");
        folder.write("dede/uploads/soft/tool.zip", "zip");
        folder.write("dede/uploads/same.jpg", "same bytes");
        folder.write("dede/uploads/diff.jpg", "new bytes");
        folder.write("dede/uploads/outlet/x.jpg", "x");
        // Lies one level above `dede`, exactly where `/../secret.txt` and the encoded traversal in
        // `kBody` would end up. A missing check would therefore copy a real file instead of merely
        // reporting `missing`.
        folder.write("secret.txt", "secret");
        folder.write("nuvok/uploads/same.jpg", "same bytes");
        folder.write("nuvok/uploads/diff.jpg", "old bytes");
        // Only there so that the folder exists and the `outlet` link below has a real target to
        // write into.
        folder.write("elsewhere/keep.txt", "");
        // A relative target is resolved from the folder holding the link: from `dede/uploads`, two
        // steps up lead to `secret.txt` beside the roots.
        fs::create_symlink("../../secret.txt", dede / "uploads/link.jpg");
        fs::create_symlink("allimg", dede / "uploads/inner");  // stays inside: followed
        // Here the destination leaves its root. The source `outlet/x.jpg` is an ordinary file
        // inside `dede`, so only a check of the target path can refuse it.
        fs::create_symlink(fs::path(folder.path()) / "elsewhere", nuvok / "uploads/outlet");
    }
};

// The body an article might hold after a move: old-site and root-relative
// addresses, percent- and entity-encoded ones, a missing file and traversals.
constexpr std::string_view kBody =
    "<img src=\"http://www.dedecms.com/demoimg/uploads/allimg/a.jpg\">"
    "<img src=\"/uploads/%E4%B8%AD%20%E6%96%87.jpg\"><img src=\"/uploads/a&amp;b.jpg\">"
    "<a href=\"/uploads/soft/tool.zip?v=2\">zip</a><img src=\"/uploads/same.jpg\">"
    "<img src=\"/uploads/diff.jpg\"><img src=\"/uploads/none.jpg\"><img src=\"/uploads/inner/a.jpg\">"
    "<img src=\"/../secret.txt\"><img src=\"/uploads/%2e%2e/%2E%2E/secret.txt\">"
    "<img src=\"/%2Fetc/passwd.txt\"><img src=\"/uploads/link.jpg\"><img src=\"/uploads/outlet/x.jpg\">";

// Runs every address of `kBody` through a new `SiteFileCopy` and returns the outcomes in document
// order, so a second call on the same folders is a true rerun that knows only what is on disk.
std::vector<std::pair<std::string, FileOutcome>> copy_all(const SiteFolders& site) {
    std::string error;
    const SiteFileCopy copy(site.dede, site.nuvok, error);
    EXPECT_EQ(error, "");
    std::vector<std::pair<std::string, FileOutcome>> outcomes;
    for (const std::string& address :
         scan_body(kBody, OldAddresses({"http://www.dedecms.com/demoimg"})).site_files) {
        const FileResult result = copy.copy(address);
        outcomes.emplace_back(address, result.outcome);
    }
    return outcomes;
}

TEST(SiteFileCopy, CopiesWhatTheAddressesNameAndRefusesWhatLeavesARoot) {
    SiteFolders site;
    // Addresses appear as the scan lists them: `&amp;` is decoded, percent escapes are not.
    // `/%2Fetc/passwd.txt` is refused because it decodes to a path with a second leading slash,
    // and appending an absolute `fs::path` to a root would replace the root.
    const std::vector<std::pair<std::string, FileOutcome>> expected = {
        {"/uploads/allimg/a.jpg", FileOutcome::copied},
        {"/uploads/%E4%B8%AD%20%E6%96%87.jpg", FileOutcome::copied},
        {"/uploads/a&b.jpg", FileOutcome::copied},
        {"/uploads/soft/tool.zip?v=2", FileOutcome::copied},
        {"/uploads/same.jpg", FileOutcome::already_there},
        {"/uploads/diff.jpg", FileOutcome::replaced},
        {"/uploads/none.jpg", FileOutcome::missing},
        {"/uploads/inner/a.jpg", FileOutcome::copied},
        {"/../secret.txt", FileOutcome::refused},
        {"/uploads/%2e%2e/%2E%2E/secret.txt", FileOutcome::refused},
        {"/%2Fetc/passwd.txt", FileOutcome::refused},
        {"/uploads/link.jpg", FileOutcome::refused},
        {"/uploads/outlet/x.jpg", FileOutcome::refused},
    };
    EXPECT_EQ(copy_all(site), expected);
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/allimg/a.jpg").string()), "picture a");
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/中 文.jpg").string()), "picture zh");
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/a&b.jpg").string()), "picture amp");
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/soft/tool.zip").string()), "zip");
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/diff.jpg").string()), "new bytes");
    // The source goes through the link `inner`, which points to `allimg`; the copy must be
    // readable under the name the address uses.
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/inner/a.jpg").string()), "picture a");
    EXPECT_FALSE(fs::exists(site.nuvok / "uploads/link.jpg"));
    // Looks at the far end of the `outlet` link, since a write through it would land here and not
    // under `nuvok`.
    EXPECT_FALSE(fs::exists(fs::path(site.folder.path()) / "elsewhere/x.jpg"));
    // The mode is checked in full, 0644: the owner may write and all others may read, so a copy
    // made through a private temporary file must not stay private.
    EXPECT_EQ(
        fs::status(site.nuvok / "uploads/allimg/a.jpg").permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // A rerun copies nothing.
    for (const auto& [address, outcome] : copy_all(site)) {
        SCOPED_TRACE(address);
        // What was copied or replaced in the first run, `diff.jpg` included, now has equal bytes
        // and counts as already there. Missing and refused addresses come out as before.
        EXPECT_TRUE(outcome == FileOutcome::already_there || outcome == FileOutcome::missing ||
                    outcome == FileOutcome::refused);
    }
    // No temporary file is left behind.
    for (const auto& entry : fs::recursive_directory_iterator(site.nuvok))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
}

TEST(SiteFileCopy, ASiblingFolderWhoseNameStartsLikeARootIsOutsideIt) {
    // dede-old/ and nuvok-old/ beside the roots: their paths start with the
    // roots' text, but not with the roots.
    ScratchFolder folder;
    // `dede-old` begins with the text of `dede`, so a plain string prefix test would take it for
    // the inside of the root. The comparison has to go by whole path components.
    const fs::path dede = fs::path(folder.path()) / "dede";
    const fs::path nuvok = fs::path(folder.path()) / "nuvok";
    folder.write("dede/uploads/a.jpg", "picture a");
    folder.write("dede-old/secret.jpg", "secret");
    folder.write("dede/uploads/archive/b.jpg", "picture b");
    folder.write("nuvok/uploads/keep.txt", "");
    folder.write("nuvok-old/keep.txt", "");
    // Three ways out: a link to a file, a link to a folder in the middle of the source path, and,
    // on the destination side, a link in place of the folder to write into. `archive/b.jpg` is an
    // ordinary source file, so its refusal can come only from the destination.
    fs::create_symlink("../../dede-old/secret.jpg", dede / "uploads/s.jpg");
    fs::create_symlink("../../dede-old", dede / "uploads/past");
    fs::create_symlink("../../nuvok-old", nuvok / "uploads/archive");
    std::string error;
    const SiteFileCopy copy(dede, nuvok, error);
    ASSERT_EQ(error, "");

    for (const char* address : {"/uploads/s.jpg", "/uploads/past/secret.jpg", "/uploads/archive/b.jpg"})
        EXPECT_EQ(copy.copy(address).outcome, FileOutcome::refused) << address;
    EXPECT_FALSE(fs::exists(nuvok / "uploads/s.jpg"));
    EXPECT_FALSE(fs::exists(nuvok / "uploads/past"));
    EXPECT_FALSE(fs::exists(fs::path(folder.path()) / "nuvok-old/b.jpg"));
    // The roots themselves still serve.
    EXPECT_EQ(copy.copy("/uploads/a.jpg").outcome, FileOutcome::copied);
}

TEST(SiteFileCopy, SameSizeButDifferentBytesIsReplaced) {
    SiteFolders site;
    // "picture A" and "picture a" have the same length, so comparing sizes alone would leave the
    // old file in place.
    site.folder.write("nuvok/uploads/allimg/a.jpg", "picture A");
    std::string error;
    const SiteFileCopy copy(site.dede, site.nuvok, error);
    EXPECT_EQ(copy.copy("/uploads/allimg/a.jpg").outcome, FileOutcome::replaced);
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/allimg/a.jpg").string()), "picture a");
}

TEST(SiteFileCopy, MissingRootsAreNamed) {
    SiteFolders site;
    std::string error;
    // The object is built only for the message its constructor leaves in `error`, and is gone at
    // the end of the statement.
    SiteFileCopy(site.dede / "none", site.nuvok, error);
    EXPECT_NE(error.find("织梦网站根目录"), std::string::npos) << error;
    // Cleared so that the next check cannot be met by text from the first message.
    error.clear();
    // This path exists but is a regular file: a root has to be a folder, existence is not enough.
    SiteFileCopy(site.dede, site.dede / "uploads/same.jpg", error);
    EXPECT_NE(error.find("NUVOKCMS网站根目录"), std::string::npos) << error;
}

TEST(SiteFileCopy, RelativePathsOfAddresses) {
    // Empty and `.` segments drop out and `%20` becomes a space. The query is cut off before
    // segments are examined, so the encoded `..` inside it causes no refusal. `std::get` throws if
    // the result holds the other alternative, which fails the test.
    EXPECT_EQ(std::get<fs::path>(relative_site_path("/uploads//./a%20b.jpg?x=%2e%2e#f")),
              fs::path("uploads/a b.jpg"));
    // `%zz` and `%4.` are not valid escapes and stay as literal text instead of making the address
    // unusable.
    EXPECT_EQ(std::get<fs::path>(relative_site_path("/a%zz%4.jpg")), fs::path("a%zz%4.jpg"));
    // Any `..` segment is refused, even in `/a/../b.jpg`, which would stay inside the root. An
    // encoded NUL, a path without its leading slash and an address that names nothing below the
    // root are refused too.
    for (const char* refused :
         {"/..", "/a/../b.jpg", "/a/%2E%2E/b.jpg", "/%2fetc/x", "/a%00.jpg", "a.jpg", "/", ""})
        EXPECT_TRUE(std::get<PathProblem>(relative_site_path(refused)).refused) << refused;
}

}  // namespace
}  // namespace dede::site_migration
