/*
 * Checks what the parser makes of a profile text: the defaults it fills in, the values it reads,
 * the errors it reports and where a password comes from. Accepted texts go through parsed() and
 * are compared with values built by hand; rejected ones go through refused(), whose error is
 * compared by file, line and key or as finished text. Many texts are kMinimal with lines appended,
 * so their expected line numbers count on from its five. A change to kMinimal therefore shifts the
 * numbers in the tables below.
 */
#include "site_profile/site_profile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "site_profile/profile_text.h"
#include "support/scratch_folder.h"

using namespace dede::site_profile;

namespace dede::site_migration {
namespace {

namespace fs = std::filesystem;

TEST(SiteProfile, MinimalProfileHasEveryDefaultAndPathsUnderTheProfilesFolder) {
    // Only what kMinimal sets is filled in. Comparing whole profiles then shows that everything
    // else kept its default.
    SiteProfile expected;
    expected.source.login.database = "dedecms";
    expected.target.file = "/srv/sites/old/nuvok/site.db";
    EXPECT_EQ(parsed(kMinimal), expected);
    // These two checks look at the hand-built profile, not at a parsed one. They pin the defaults
    // themselves, which the comparison above would follow if they changed.
    EXPECT_EQ(expected.options.url_pattern, "年/月日/id");
    EXPECT_EQ(expected.options.parts.size(), std::size(step_kinds::kAllParts));

    // The same settings in other TOML notations, a dotted key and an inline table. The path climbs
    // out of the profile's folder: /srv/sites/old/../new/site.db must be stored as
    // /srv/sites/new/site.db.
    const SiteProfile up = parsed(
        "source.database = \"d\"\n"
        "target = { kind = \"sqlite\", file = \"../new/site.db\" }\n");
    EXPECT_EQ(up.target.file, fs::path("/srv/sites/new/site.db"));
}

TEST(SiteProfile, ExampleParsesToTheDefaultsItClaims) {
    SiteProfile expected;
    expected.source.login.database = "ceshidede";
    expected.target.file = "/srv/sites/old/nuvokcms.db";
    // The commented-out settings play no part here, so the example's active lines may set only the
    // database and the file to something other than the defaults.
    EXPECT_EQ(parsed(example_site_profile()), expected);
}

// "#key" and "#[table]" lines are the example's optional settings; all of
// them switched on must still make a valid profile.
TEST(SiteProfile, ExampleOptionalSettingsAreValid) {
    std::istringstream example{std::string(example_site_profile())};
    std::string enabled;
    for (std::string line; std::getline(example, line);) {
        // The character right after "#" decides: "#keep_ids = true" would lose its "#", while "#
        // Some words" stays a comment because a blank follows. Prose in the example must therefore
        // not begin with a small letter or "[" directly after the "#". The size check comes first
        // so that a lone "#" or an empty line is left as it is.
        const bool setting = line.size() > 1 && line[0] == '#' && (std::islower(line[1]) || line[1] == '[');
        enabled += (setting ? line.substr(1) : line) + "\n";
    }
    // If no line had been switched on, the rest would only parse the plain example again, so the
    // test ends here.
    ASSERT_NE(enabled, example_site_profile());
    const SiteProfile profile = parsed(enabled);
    // The login settings are switched on as well, yet the kind stays SQLite: a MySQL login may
    // stand beside it and is still read.
    EXPECT_EQ(profile.target.kind, TargetKind::sqlite);
    EXPECT_EQ(profile.target.login.database, "nuvokceshi");
    // The size is asserted before indexing, since an index past the end of a vector is undefined.
    ASSERT_EQ(profile.custom_models.size(), 1u);
    EXPECT_EQ(profile.custom_models[0].categories, "21,22");
    EXPECT_EQ(profile.custom_models[0].channel, "17");
    ASSERT_EQ(profile.custom_models[0].fields.size(), 2u);
    EXPECT_EQ(profile.custom_models[0].fields[1].position, "6");
    // The optional must be set before it is dereferenced below.
    ASSERT_TRUE(profile.files);
    EXPECT_EQ(profile.files->nuvok_root, fs::path("/var/www/nuvokcms"));
    EXPECT_EQ(profile.files->old_addresses->size(), 2u);
    ASSERT_TRUE(profile.urls);
    // Only new_site is filled in, so whatever else the example sets under [urls] must equal the
    // defaults.
    UrlsProfile urls;
    urls.new_site = "https://www.example.com";
    EXPECT_EQ(*profile.urls, urls);
}

// Source and target give different values to the same keys, so a value read into the wrong login
// shows. The two custom models use the two accepted notations, texts in the first, and a number
// and an array in the second.
TEST(SiteProfile, EveryKeyIsRead) {
    const SiteProfile profile = parsed(R"(
[source]
host = "db.local"
port = 3307
user = "dede"
password = "pw1"
database = "dedecms"
prefix = "abc_"

[target]
kind = "mysql"
host = "nk.local"
port = 3308
user = "nk"
password = "pw2"
database = "nuvok"

[options]
area_code = "en"
keep_ids = false
keep_times = false
subname_field = "seotitle"
pic_field = "typeimg"
url_pattern = ""
parts = ["urls", "articles", "categories", "articles"]

[categories]
map = { 2 = 12, 10 = 100 }

[[custom_model]]
table = "dede_addonjob"
channel = "17"
categories = "21, 22"
fields = [{ field = "body", position = "3" }]

[[custom_model]]
table = "dede_addonhouse"
channel = 18
categories = [30]
fields = []

[files]
nuvok_root = "/var/www/nk"
old_addresses = []
download = true

[urls]
content = "/{scode}/{id}-{filename}.html"
category = "/list/{sort}"
list_page = "/list/{sort}_{page}/"
new_site = "https://new.example.com:8443/"
)");
    EXPECT_EQ(profile.source.login, (MysqlLogin{"db.local", 3307, "dede", "pw1", "dedecms"}));
    EXPECT_EQ(profile.source.prefix, "abc_");
    EXPECT_EQ(profile.target.kind, TargetKind::mysql);
    // A MySQL target needs no file, and none is made up from the profile's folder.
    EXPECT_TRUE(profile.target.file.empty());
    EXPECT_EQ(profile.target.login, (MysqlLogin{"nk.local", 3308, "nk", "pw2", "nuvok"}));
    EXPECT_EQ(profile.options.area_code, "en");
    EXPECT_FALSE(profile.options.keep_ids);
    EXPECT_FALSE(profile.options.keep_times);
    EXPECT_EQ(profile.options.subname_field, "seotitle");
    EXPECT_EQ(profile.options.pic_field, "typeimg");
    // An empty pattern that is written out counts as set and does not fall back to the default
    // "年/月日/id".
    EXPECT_EQ(profile.options.url_pattern, "");
    // Run order, no repeats, whatever the file's order.
    EXPECT_EQ(profile.options.parts, (std::vector<Part>{Part::categories, Part::articles, Part::urls}));
    EXPECT_TRUE(profile.options.includes(Part::urls));
    EXPECT_FALSE(profile.options.includes(Part::tags));
    EXPECT_EQ(profile.category_map, (std::map<long long, long long>{{2, 12}, {10, 100}}));
    ASSERT_EQ(profile.custom_models.size(), 2u);
    // A categories text is kept as written, blank included. The middle value of the field mapping
    // is empty because the profile did not give it.
    EXPECT_EQ(profile.custom_models[0],
              (CustomModel{"dede_addonjob", "17", "21, 22", {CustomFieldMapping{"body", "", "3"}}}));
    // The number 18 and the array [30] are stored as the texts "18" and "30", the same form as in
    // the first model.
    EXPECT_EQ(profile.custom_models[1], (CustomModel{"dede_addonhouse", "18", "30", {}}));
    ASSERT_TRUE(profile.files);
    // Left out of the file, so it stays unset; only nuvok_root is required in [files].
    EXPECT_FALSE(profile.files->dede_root);
    ASSERT_TRUE(profile.files->old_addresses);  // set, and empty: no old addresses at all
    EXPECT_TRUE(profile.files->old_addresses->empty());
    EXPECT_TRUE(profile.files->download);
    // The slash at the end of new_site is dropped, but the one at the end of list_page is part of
    // the template and stays.
    EXPECT_EQ(profile.urls, (UrlsProfile{"/{scode}/{id}-{filename}.html", "/list/{sort}",
                                         "/list/{sort}_{page}/", "https://new.example.com:8443"}));
}

// One text that must be refused, with the error expected for it.
struct BadProfile {
    // Shown with a failure to tell which case it belongs to.
    const char* what;
    std::string text;
    // Counted from 1; 0 when the text has no line to point at, as when [target] is missing
    // altogether.
    int line;
    // Dotted path from the top of the file, with array entries counted from 1, as in
    // custom_model[2].categories. Empty when the text is not valid TOML, since no key can then be
    // named.
    std::string key;
    std::string message;  // a part of the message
};

std::string minimal_with(std::string_view extra) { return std::string(kMinimal) + std::string(extra); }

// Some cases are refused by TOML itself and others only by the profile's rules. A second "kind" in
// one table is a syntax error without a key, while 2 and 02 are different TOML keys and are
// refused as listed twice because they are the same category id.
TEST(SiteProfile, BadProfilesAreRefusedWithLineAndKey) {
    const std::vector<BadProfile> cases = {
        {"unknown key", minimal_with("colour = 1\n"), 6, "target.colour", "unknown key"},
        {"unknown table", minimal_with("[extra]\n"), 6, "extra", "unknown key"},
        // The first in the file, not the first in key order.
        {"two unknown keys", minimal_with("zeta = 1\nalpha = 2\n"), 6, "target.zeta", "unknown key"},
        {"unknown key in files", minimal_with("[files]\nnuvok_root = \"/w\"\ndede_rot = \"/d\"\n"), 8,
         "files.dede_rot", "unknown key"},
        {"wrong type",
         "[source]\nport = \"3306\"\ndatabase = \"d\"\n[target]\nkind = \"sqlite\"\nfile = \"f\"\n", 2,
         "source.port", "expected a whole number, found a string"},
        {"table as a value", "source = \"d\"\n[target]\nkind = \"sqlite\"\nfile = \"f\"\n", 1, "source",
         "expected a table"},
        {"boolean as text", minimal_with("[options]\nkeep_ids = \"yes\"\n"), 7, "options.keep_ids",
         "expected true or false"},
        {"missing target", "[source]\ndatabase = \"d\"\n", 0, "target.kind", "is required"},
        {"missing source database", "[source]\nhost = \"h\"\n[target]\nkind = \"sqlite\"\nfile = \"f\"\n", 1,
         "source.database", "is required"},
        {"sqlite without file", "[source]\ndatabase = \"d\"\n[target]\nkind = \"sqlite\"\n", 3, "target.file",
         "is required"},
        {"mysql without database", "[source]\ndatabase = \"d\"\n[target]\nkind = \"mysql\"\nfile = \"f\"\n",
         3, "target.database", "is required"},
        {"empty file", "[source]\ndatabase = \"d\"\n[target]\nkind = \"sqlite\"\nfile = \"\"\n", 5,
         "target.file", "must not be empty"},
        {"malformed", "[source]\ndatabase = \"d\n[target]\n", 2, "", "not valid TOML"},
        {"repeated key", minimal_with("kind = \"mysql\"\n"), 6, "", "not valid TOML"},
        {"other kind", "[source]\ndatabase = \"d\"\n[target]\nkind = \"postgres\"\n", 4, "target.kind",
         "\"sqlite\" or \"mysql\""},
        {"port zero", minimal_with("port = 0\n"), 6, "target.port", "between 1 and 65535"},
        {"port too high",
         "[source]\ndatabase = \"d\"\nport = 65536\n[target]\nkind = \"sqlite\"\nfile = \"f\"\n", 3,
         "source.port", "between 1 and 65535"},
        {"backup with a login",
         "[source]\nbackup = \"b.sql\"\nuser = \"u\"\n[target]\nkind = \"sqlite\"\nfile = \"f\"\n", 3,
         "source.user", "not with backup"},
        {"empty backup", "[source]\nbackup = \"\"\n[target]\nkind = \"sqlite\"\nfile = \"f\"\n", 2,
         "source.backup", "must not be empty"},
        {"prefix with a quote",
         "[source]\ndatabase = \"d\"\nprefix = \"x'\"\n[target]\nkind = \"sqlite\"\nfile = \"f\"\n", 3,
         "source.prefix", "letters, digits and _"},
        {"unknown part", minimal_with("[options]\nparts = [\n  \"articles\",\n  \"votes\",\n]\n"), 9,
         "options.parts", "unknown part \"votes\""},
        {"part not a text", minimal_with("[options]\nparts = \"articles\"\n"), 7, "options.parts",
         "expected an array"},
        {"map key not a number", minimal_with("[categories]\nmap = { x = 3 }\n"), 7, "categories.map.x",
         "category id must be a whole number"},
        {"map key negative", minimal_with("[categories.map]\n-2 = 3\n"), 7, "categories.map.-2",
         "category id must be a whole number"},
        {"map value text", minimal_with("[categories.map]\n2 = \"12\"\n"), 7, "categories.map.2",
         "category code must be a whole number"},
        {"map value fraction", minimal_with("[categories.map]\n2 = 1.5\n"), 7, "categories.map.2",
         "category code must be a whole number"},
        {"map id twice", minimal_with("[categories.map]\n2 = 3\n02 = 4\n"), 8, "categories.map.02",
         "listed twice"},
        {"four custom fields",
         minimal_with("[[custom_model]]\ntable = \"t\"\nchannel = 1\ncategories = \"2\"\nfields = [\n"
                      "{ field = \"a\", position = 1 },\n{ field = \"b\", position = 2 },\n"
                      "{ field = \"c\", position = 3 },\n{ field = \"d\", position = 4 },\n]\n"),
         14, "custom_model[1].fields", "at most three"},
        {"custom channel not a number",
         minimal_with("[[custom_model]]\ntable = \"t\"\nchannel = \"x\"\ncategories = \"2\"\n"), 8,
         "custom_model[1].channel", "expected a whole number"},
        {"custom categories not ids",
         minimal_with("[[custom_model]]\ntable = \"t\"\nchannel = 1\ncategories = \"2\"\n"
                      "[[custom_model]]\ntable = \"u\"\nchannel = 1\ncategories = \"2;3\"\n"),
         13, "custom_model[2].categories", "category ids"},
        // The windows' box may be left blank; a profile's custom model names its categories.
        {"custom categories blank",
         minimal_with("[[custom_model]]\ntable = \"t\"\nchannel = 1\ncategories = \" \"\n"), 9,
         "custom_model[1].categories", "category ids"},
        {"custom categories none",
         minimal_with("[[custom_model]]\ntable = \"t\"\nchannel = 1\ncategories = []\n"), 9,
         "custom_model[1].categories", "category ids"},
        {"custom field without position",
         minimal_with("[[custom_model]]\ntable = \"t\"\nchannel = 1\ncategories = [2]\nfields = [{ field = "
                      "\"a\" }]\n"),
         10, "custom_model[1].fields[1].position", "is required"},
        {"custom table with a blank",
         minimal_with("[[custom_model]]\ntable = \"dede_a b\"\nchannel = 1\ncategories = [2]\n"), 7,
         "custom_model[1].table", "letters, digits and _"},
        {"files without nuvok_root", minimal_with("[files]\ndede_root = \"/d\"\n"), 6, "files.nuvok_root",
         "is required"},
        {"old address not a site",
         minimal_with("[files]\nnuvok_root = \"/w\"\nold_addresses = [\"ftp://x\"]\n"), 8,
         "files.old_addresses", "not an address"},
        {"old address without host",
         minimal_with("[files]\nnuvok_root = \"/w\"\nold_addresses = [\"http:///a\"]\n"), 8,
         "files.old_addresses", "not an address"},
        {"template not root-relative", minimal_with("[urls]\ncontent = \"{sort}/{filename}\"\n"), 7,
         "urls.content", "must start with"},
        {"template with a quote", minimal_with("[urls]\ncategory = \"/{sort}/'x\"\n"), 7, "urls.category",
         "only letters"},
        {"template with a blank", minimal_with("[urls]\ncategory = \"/a b/{sort}\"\n"), 7, "urls.category",
         "only letters"},
        {"unknown token", minimal_with("[urls]\ncontent = \"/{typedir}/{id}\"\n"), 7, "urls.content",
         "unknown token"},
        {"page outside list pages", minimal_with("[urls]\ncontent = \"/{id}_{page}\"\n"), 7, "urls.content",
         "unknown token"},
        {"list page without page", minimal_with("[urls]\nlist_page = \"/{sort}/\"\n"), 7, "urls.list_page",
         "must hold {page}"},
        {"dot segments", minimal_with("[urls]\ncategory = \"/a/../{sort}\"\n"), 7, "urls.category",
         ". or .."},
        {"new site with a path", minimal_with("[urls]\nnew_site = \"https://a.b/x\"\n"), 7, "urls.new_site",
         "not an address"},
        {"new site with a quote", minimal_with("[urls]\nnew_site = \"https://a'b\"\n"), 7, "urls.new_site",
         "not an address"},
    };
    for (const BadProfile& bad : cases) {
        SCOPED_TRACE(bad.what);
        // If the text is accepted, refused() records that and returns an empty error, so the
        // checks below fail too and the loop goes on with the next case.
        const ProfileError error = refused(bad.text);
        EXPECT_EQ(error.file, kProfileFile);
        EXPECT_EQ(error.line, bad.line);
        EXPECT_EQ(error.key, bad.key);
        const std::string message = error.message(Language::english);
        // Only a part of the wording is looked for, in English; whole texts in both languages are
        // compared in the next test.
        EXPECT_NE(message.find(bad.message), std::string::npos) << message;
    }
}

// The finished text is "file:line: key: message". A part that is absent goes with its punctuation:
// a missing [target] gives no line number, and invalid TOML gives no key.
TEST(SiteProfile, ErrorTextNamesFileLineAndKeyInEnglishOrChinese) {
    struct Case {
        std::string text;  // of the profile
        const char* english;
        const char* chinese;
    };
    // The kind "pg{found}" must be quoted back exactly, braces included, rather than have them
    // filled in like a placeholder. The unterminated password yields the bare "not valid TOML",
    // with no description from the parser behind it, since that could repeat the password's line.
    const Case cases[] = {
        {minimal_with("colour = 1\n"), "/srv/sites/old/site.toml:6: target.colour: unknown key",
         "/srv/sites/old/site.toml:6: target.colour: 未知的键"},
        {"[source]\ndatabase = \"d\"\n", "/srv/sites/old/site.toml: target.kind: is required",
         "/srv/sites/old/site.toml: target.kind: 必须填写"},
        {minimal_with("port = \"3306\"\n"),
         "/srv/sites/old/site.toml:6: target.port: expected a whole number, found a string",
         "/srv/sites/old/site.toml:6: target.port: 应为整数，实为字符串"},
        {"[source]\ndatabase = \"d\"\n[target]\nkind = \"pg{found}\"\n",
         "/srv/sites/old/site.toml:4: target.kind: must be \"sqlite\" or \"mysql\", not \"pg{found}\"",
         "/srv/sites/old/site.toml:4: target.kind: 必须是 \"sqlite\" 或 \"mysql\"，不能是 \"pg{found}\""},
        {minimal_with("[files]\nnuvok_root = \"/w\"\nold_addresses = [\"ftp://x\"]\n"),
         "/srv/sites/old/site.toml:8: files.old_addresses: \"ftp://x\" is not an address like "
         "\"http://www.example.com/path\"",
         "/srv/sites/old/site.toml:8: files.old_addresses: \"ftp://x\" 不是 \"http://www.example.com/path\" "
         "这样的地址"},
        {"[source]\npassword = \"s3cret\n", "/srv/sites/old/site.toml:2: not valid TOML",
         "/srv/sites/old/site.toml:2: 不是有效的 TOML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        // One error serves both languages, because the wording is chosen when text() is called and
        // not when the profile is parsed.
        const ProfileError error = refused(c.text);
        EXPECT_EQ(error.text(Language::english), c.english);
        EXPECT_EQ(error.text(Language::chinese), c.chinese);
    }
    // The parser's own description follows the Chinese words.
    EXPECT_TRUE(refused("[source\n")
                    .text(Language::chinese)
                    .starts_with("/srv/sites/old/site.toml:1: 不是有效的 TOML："));
    // Built by hand with just a file and a fault, so the text has neither line nor key.
    EXPECT_EQ((ProfileError{.file = "p.toml", .fault = ProfileFault::unreadable}).text(Language::english),
              "p.toml: cannot read the profile");
    EXPECT_EQ((ProfileError{.file = "p.toml", .fault = ProfileFault::unreadable}).text(Language::chinese),
              "p.toml: 无法读取配置");
}

TEST(SiteProfile, EnvironmentPasswordsWinOverTheFile) {
    const std::string text =
        "[source]\ndatabase = \"d\"\npassword = \"from file\"\n"
        "[target]\nkind = \"mysql\"\ndatabase = \"n\"\npassword = \"file too\"\n";
    // The return type is spelled out because the branches return a string literal and
    // std::nullopt, from which no common type could be deduced. An empty string is a set variable;
    // std::nullopt is an unset one.
    const auto environment = [](std::string_view name) -> std::optional<std::string> {
        if (name == "DEDE2NUVOK_SOURCE_PASSWORD") return "from env";
        if (name == "DEDE2NUVOK_TARGET_PASSWORD") return "";
        return std::nullopt;
    };
    const SiteProfile profile = parsed(text, environment);
    EXPECT_EQ(profile.source.login.password, "from env");
    EXPECT_EQ(profile.target.login.password, "");  // set, though empty: it still wins
    // The same text without the environment shows that the file's password was readable and had
    // really been overridden.
    EXPECT_EQ(parsed(text).source.login.password, "from file");
}

TEST(SiteProfile, PasswordsNeverAppearInErrors) {
    // The first four texts break off as TOML at the password or right behind it, where a parser's
    // description could quote the source line. The last is valid TOML and fails later for want of
    // a target kind.
    const std::vector<std::string> texts = {
        "[source]\ndatabase = \"d\"\npassword = \"s3cret\\q\"\n",         // bad escape on the password's line
        "[source]\ndatabase = \"d\"\npassword = \"s3cret\n",              // unterminated
        "source = { database = \"d\", password = 's3cret' x }\n",         // inline table
        "[source]\ndatabase = \"d\"\npassword = s3cret\n",                // bare word
        "[source]\ndatabase = \"d\"\npassword = \"s3cret\"\n[target]\n",  // refused later, not a syntax error
    };
    // A text that was accepted would not slip through: refused() records a failure of its own.
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Each language puts its text together separately, so a password could show in one and not
        // in the other.
        for (const Language language : {Language::english, Language::chinese})
            EXPECT_EQ(refused(text).text(language).find("s3cret"), std::string::npos)
                << refused(text).text(language);
    }
}

}  // namespace
}  // namespace dede::site_migration
