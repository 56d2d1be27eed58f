// Profiles written from the window's boxes: they read back equal, and
// leave the passwords out unless asked.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "site_profile/profile_text.h"
#include "site_profile/site_profile.h"
#include "support/scratch_folder.h"

using namespace dede::site_profile;
using namespace dede::step_kinds;

namespace dede::site_migration {
namespace {

namespace fs = std::filesystem;

// The values carry quotes, backslashes, a tab, a newline and Chinese text, so one that the writer
// fails to escape comes back changed or not at all.
SiteProfile rich_profile() {
    SiteProfile profile;
    profile.source.login = {"数据库.local", 3307, "user \"q\"", "p\"a\\ss'密码", "库\\名 \"dede\""};
    profile.source.prefix = "dede_";
    profile.target.kind = TargetKind::mysql;
    // Absolute, because parsing puts a relative path under the profile's folder and it would then
    // not compare equal.
    profile.target.file = "/站点/my \"site\"\\x.db";
    profile.target.login = {"127.0.0.2", 3310, "root", "目标\t\"pw\"", "nuvok"};
    profile.options.area_code = "中文";
    profile.options.keep_ids = false;
    profile.options.subname_field = "副标题 'a' \"b\" \\c\nd";
    profile.options.url_pattern = "html\\年/月日/id.html";
    // Already in run order and without repeats: parsing returns them that way, and vectors compare
    // by position.
    profile.options.parts = {Part::articles, Part::custom, Part::links};
    profile.category_map = {{1, 100}, {25, 7}};
    // Channel, categories and position are texts. "017" and " 21,22, " must keep their zero,
    // blanks and last comma, which writing them as numbers would lose. The second model has no
    // fields and must still read back.
    profile.custom_models = {
        CustomModel{"dede_addonjob", "017", " 21,22, ", {{"正文\"\\", "pics", "6"}, {"b", "", " 2"}}},
        CustomModel{"dede_addonx", "5", "3", {}},
    };
    profile.files =
        FilesProfile{"/网站/dede 'root'", "/网站/nuvok\\root", {{"http://例子.cn/cms", "https://a.b"}}, true};
    profile.urls = UrlsProfile{"/{sort}/{id}.html", "/{scode}/", "/{scode}/{page}/", "http://n.example"};
    return profile;
}

TEST(SiteProfile, RenderedProfileReadsBackEqual) {
    SiteProfile profile = rich_profile();
    const std::string text = render_site_profile(profile, true);
    EXPECT_EQ(parsed(text), profile) << text;

    // A SQLite target keeps a MySQL login that differs from the defaults.
    profile.target.kind = TargetKind::sqlite;
    EXPECT_EQ(parsed(render_site_profile(profile, true)), profile);

    // The database and the file are set because a profile without them is refused. Both passwords
    // are empty, so rendering without passwords loses nothing here.
    SiteProfile defaults;
    defaults.source.login.database = "d";
    defaults.target.file = "/a.db";
    EXPECT_EQ(parsed(render_site_profile(defaults, false)), defaults);
}

TEST(SiteProfile, ABackupTakesThePlaceOfTheLoginAndReadsBackEqual) {
    // Answers "secret" to every name, so a password wrongly taken from the environment would show
    // in the login.
    const auto environment = [](std::string_view) { return std::optional<std::string>("secret"); };
    const SiteProfile profile = parsed(
        "[source]\nbackup = \"backup_data\"\n[target]\nkind = \"sqlite\"\nfile = \"f.db\"\n", environment);
    EXPECT_EQ(profile.source.backup, fs::path("/srv/sites/old/backup_data"));
    // The text names no database; this is the name that a backup source gets by default.
    EXPECT_EQ(profile.source.login.database, "dedecms");
    // The private server has no password; the environment's is for a login.
    EXPECT_EQ(profile.source.login.password, "");
    const std::string text = render_site_profile(profile, true);
    // Login keys beside a backup are refused on reading, so the writer has to drop them. The
    // SQLite target's login equals the defaults and is not written either.
    EXPECT_EQ(text.find("host"), std::string::npos) << text;
    EXPECT_EQ(parsed(text), profile) << text;
}

TEST(SiteProfile, RenderedProfileLeavesPasswordsOutUnlessAsked) {
    const SiteProfile profile = rich_profile();
    const std::string text = render_site_profile(profile, false);
    // The key itself must be gone, not just its value.
    EXPECT_EQ(text.find("password"), std::string::npos) << text;
    EXPECT_EQ(text.find("密码"), std::string::npos);
    // Apart from the two passwords the profile must survive unchanged.
    SiteProfile expected = profile;
    expected.source.login.password.clear();
    expected.target.login.password.clear();
    EXPECT_EQ(parsed(text), expected);
}

TEST(SiteProfile, LoadReadsRelativePathsFromTheProfilesFolder) {
    ScratchFolder folder;
    // The [files] header closes the [target] table that kMinimal leaves open. From the folder
    // "site", "../dede" has to come out as the sibling folder "dede", with the ".." resolved.
    const std::string file = folder.write("site/profile.toml", std::string(kMinimal) +
                                                                   "[files]\ndede_root = \"../dede\"\n"
                                                                   "nuvok_root = \"www\"\n");
    const auto result = load_site_profile(file, no_environment);
    // Ends the test on an error, because std::get below would throw. The message is evaluated only
    // on failure, when the variant does hold a ProfileError.
    ASSERT_TRUE(std::holds_alternative<SiteProfile>(result))
        << std::get<ProfileError>(result).text(Language::english);
    const SiteProfile& profile = std::get<SiteProfile>(result);
    const fs::path site = fs::path(folder.path()) / "site";
    EXPECT_EQ(profile.target.file, site / "nuvok/site.db");
    EXPECT_EQ(profile.files->dede_root, fs::path(folder.path()) / "dede");
    EXPECT_EQ(profile.files->nuvok_root, site / "www");

    const auto missing = load_site_profile(folder.file("none.toml"), no_environment);
    ASSERT_TRUE(std::holds_alternative<ProfileError>(missing));
    EXPECT_EQ(std::get<ProfileError>(missing).file, fs::path(folder.file("none.toml")));
    // No text was parsed, so there is no line to name and the number is 0.
    EXPECT_EQ(std::get<ProfileError>(missing).line, 0);
}

TEST(SiteProfile, PartNamesRoundTrip) {
    for (Part part : kAllParts) EXPECT_EQ(part_from_name(part_name(part)), part);
    // Names match by exact case, and an empty name is no part.
    EXPECT_FALSE(part_from_name("Articles"));
    EXPECT_FALSE(part_from_name(""));
}

}  // namespace
}  // namespace dede::site_migration
