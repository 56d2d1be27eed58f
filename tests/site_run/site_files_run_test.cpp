// The site's files through the whole-site run: old-site addresses made
// root-relative in the rows, the files copied (or downloaded) once, the
// report's files section, and the files step alone on a migrated target.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "common/execution_log.h"
#include "site_files/file_addresses.h"
#include "site_run/files_command.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_verify/verification.h"
#include "support/by_hand_migration.h"
#include "support/http_test_server.h"
#include "support/nuvok_shows.h"

namespace dede::testing {
namespace {

namespace fs = std::filesystem;
using site_files::FileCheck;
using site_files::FileOutcome;
using site_files::FileReference;
using site_files::FilesReport;
using site_migration::RunOutcome;
using site_migration::RunResult;
using site_profile::FilesProfile;
using site_profile::SiteProfile;
using site_profile::TargetKind;

const std::atomic<bool> kNoStop{false};

RunResult migrate(const SiteProfile& profile) {
    ExecutionLog log;
    return site_migration::run_site_migration({profile, false, false, 1000}, kNoStop, {}, log);
}

// Does the files command's work on a target migrated before. Its result has two steps: steps[0]
// rewrites addresses in the rows, the second handles the files.
RunResult files_only(const SiteProfile& profile) {
    ExecutionLog log;
    return site_migration::run_files_only(profile, kNoStop, {}, log);
}

// Makes the parent folders first, since ofstream creates none and would fail without a word. The
// temporary stream closes at the end of the statement, so the file is whole for whatever reads it
// next.
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Matches the root-relative address exactly. Gives nullptr when the report has no such file,
// otherwise a pointer into report.files, good as long as the report is.
const FileCheck* find_file(const FilesReport& report, const std::string& address) {
    for (const FileCheck& check : report.files)
        if (check.address == address) return &check;
    return nullptr;
}

// The sample site with the old site's own address in its sysconfig (no
// scheme, as DedeCMS's installer may leave it), and a body that holds every
// kind of address.
void plant_addresses(const DedeSite& site) {
    // Article 1's body keeps its text and gains one address of each kind: upper-case scheme and
    // host with %20, a query with an escaped ampersand, a character reference for 文, a file that
    // is nowhere, a path that climbs out of the root, another site's picture and a plain page.
    // typepic is a new column, which profile_with_files names as the category picture.
    site.run(
        "INSERT INTO dede_sysconfig (varname, value) VALUES ('cfg_basehost', 'www.old-site.test'), "
        "('cfg_cmspath', '');"
        "ALTER TABLE dede_arctype ADD COLUMN typepic varchar(100) NOT NULL DEFAULT '';"
        "UPDATE dede_arctype SET typepic = 'http://www.old-site.test/uploads/allimg/240110/10.jpg' WHERE id "
        "= 2;"
        "UPDATE dede_archives SET litpic = 'http://www.old-site.test/uploads/allimg/240105/1.jpg' WHERE id = "
        "1;"
        "UPDATE dede_addonarticle SET body = CONCAT(body, "
        "'<p><img src=\"HTTPS://WWW.OLD-SITE.TEST/uploads/a%20b.jpg\" alt=\\'x\\'>"
        "<a href=\"http://www.old-site.test/uploads/doc.pdf?x=1&amp;y=2\">文档</a>"
        "<a href=\"/uploads/&#x6587;.txt\">文</a>"
        "<img src=\"/uploads/missing.jpg\"><img src=\"/uploads/../../secret.jpg\">"
        "<img src=\"http://other.example.org/x.png\"><a href=\"/about.html\">关于</a></p>') WHERE aid = 1;");
}

// Sets up both sides before a test starts: old addresses in the site, a DedeCMS root with the
// uploads and a NuvokCMS root that already holds two of them. folder stands first because target,
// dede_root and nuvok_root are initialised from it, in the order of declaration; the constructor's
// body runs after that.
class SiteFilesRunTest : public ::testing::TestWithParam<TargetKind> {
protected:
    SiteFilesRunTest() {
        plant_addresses(site);
        // The sample site's uploads, each holding its own path.
        fs::create_directories(dede_root);
        fs::copy(SAMPLE_WWW, dede_root, fs::copy_options::recursive);
        write_file(dede_root / "uploads/a b.jpg", "spaced");
        write_file(dede_root / "uploads/doc.pdf", "pdf");
        write_file(dede_root / "uploads/文.txt", "entity");
        // This is where /uploads/../../secret.jpg leads from dede_root: www/uploads, up twice,
        // gives the folder dede. The file does exist, so the address has to be refused for its
        // path, not reported as missing.
        write_file(dede_root.parent_path() / "secret.jpg", "outside the root");
        // One file already there as it is, one different.
        write_file(nuvok_root / "uploads/allimg/240105/6-1.jpg", "uploads/allimg/240105/6-1.jpg");
        write_file(nuvok_root / "uploads/allimg/240105/6-2.jpg", "an older picture");
    }

    // No old address is given (the nullopt), so the run has to take it from the planted
    // cfg_basehost. That one has no scheme, which is why http and https addresses both count as
    // the old site's.
    SiteProfile profile_with_files() const {
        SiteProfile profile = sample_profile(site, *target);
        profile.options.pic_field = "typepic";  // the category picture
        profile.files = FilesProfile{dede_root, nuvok_root, std::nullopt, false};
        return profile;
    }

    RunFolder folder;
    DedeSite site;
    std::unique_ptr<NuvokTarget> target = make_target(GetParam(), folder, "files");
    fs::path dede_root = folder.path() / "dede" / "www";
    fs::path nuvok_root = folder.path() / "nuvok";
};

TEST_P(SiteFilesRunTest, RowsGetSiteAddressesFilesAreCopiedOnceAndTheReportListsWhatIsMissing) {
    const SiteProfile profile = profile_with_files();
    const RunResult first = migrate(profile);
    ASSERT_EQ(first.outcome, RunOutcome::completed) << first.message;

    // The old site's addresses are root-relative in the rows; the rest is as it was.
    EXPECT_EQ(target->value("SELECT ico FROM zq_content WHERE id = 1"), "/uploads/allimg/240105/1.jpg");
    const std::string body =
        testing::nuvok_shows(target->value("SELECT content FROM zq_content WHERE id = 1"));
    EXPECT_EQ(body.find("old-site"), std::string::npos) << body;
    // The scheme and host go and nothing else changes: %20, the escaped ampersand, the query and
    // the quotes stay as written. The first entry also proves the upper-case address, which the
    // case-sensitive search above would not see.
    for (const char* kept :
         {"<img src=\"/uploads/a%20b.jpg\" alt='x'>", "href=\"/uploads/doc.pdf?x=1&amp;y=2\"",
          "http://other.example.org/x.png", "/uploads/../../secret.jpg", "/about.html"})
        EXPECT_NE(body.find(kept), std::string::npos) << kept << " in " << body;

    ASSERT_TRUE(first.files.has_value());
    const FilesReport& files = *first.files;
    EXPECT_TRUE(files.error.empty()) << files.error;
    EXPECT_TRUE(files.finished);
    // The sample's uploads (a case's logo field among them), the spaced, the pdf, the entity.
    EXPECT_EQ(files.count(FileOutcome::copied), 13);
    EXPECT_TRUE(fs::exists(nuvok_root / "uploads/allimg/240112/12-logo.png"));
    // This is 6-1.jpg, planted with the sample's own bytes; 6-2.jpg, planted with others, is the
    // one replaced.
    EXPECT_EQ(files.count(FileOutcome::already_there), 1);
    EXPECT_EQ(files.count(FileOutcome::replaced), 1);
    EXPECT_EQ(files.count(FileOutcome::missing), 1);
    EXPECT_EQ(files.count(FileOutcome::refused), 1);
    EXPECT_EQ(files.other_sites, 3);  // the planted one and the sample's two download mirrors
    // On disk the names are decoded, %20 to a space and the character reference to 文, while the
    // body keeps its %20.
    EXPECT_EQ(read_text((nuvok_root / "uploads/a b.jpg").string()), "spaced");
    EXPECT_EQ(read_text((nuvok_root / "uploads/文.txt").string()), "entity");
    EXPECT_EQ(read_text((nuvok_root / "uploads/allimg/240105/6-2.jpg").string()),
              "uploads/allimg/240105/6-2.jpg");
    // Where the refused path could have landed: /uploads/../../ from nuvok_root is the run folder,
    // and cut off at the root it would be nuvok_root itself.
    EXPECT_FALSE(fs::exists(folder.path() / "secret.jpg"));
    EXPECT_FALSE(fs::exists(nuvok_root / "secret.jpg"));
    const FileCheck* missing = find_file(files, "/uploads/missing.jpg");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->referrers, (std::vector<FileReference>{{"articles", 1}}));
    // One file named by a thumbnail and a body counts its item once; one
    // named by a category and a product has both.
    const FileCheck* thumbnail = find_file(files, "/uploads/allimg/240105/1.jpg");
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->referrers, (std::vector<FileReference>{{"articles", 1}}));
    const FileCheck* shared = find_file(files, "/uploads/allimg/240110/10.jpg");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->referrers, (std::vector<FileReference>{{"categories", 2}, {"products", 10}}));
    EXPECT_EQ(target->value("SELECT pic FROM zq_content_sort WHERE scode = '2'"),
              "/uploads/allimg/240110/10.jpg");

    // The step is a step of the run, with its own progress.
    ASSERT_FALSE(first.steps.empty());
    EXPECT_EQ(first.steps.back().name, "files");
    EXPECT_EQ(first.steps.back().total, static_cast<std::int64_t>(files.files.size()));
    EXPECT_EQ(first.steps.back().done, first.steps.back().total);

    // The report: the data, the HTML section and the files' CSV.
    const auto verification = site_verify::verify_site(profile, &first);
    ASSERT_TRUE(verification.files.has_value());
    std::string error;
    const fs::path page =
        site_verify::write_verification_report(profile, verification, folder.path() / "report", error);
    ASSERT_FALSE(page.empty()) << error;
    const std::string html = read_text(page.string());
    EXPECT_NE(html.find("<td>/uploads/missing.jpg</td><td>缺失</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>文章 1</td>"), std::string::npos);
    // Other sites' addresses are listed with the items that name them.
    EXPECT_NE(html.find("<td>http://other.example.org/x.png</td><td>文章 1</td>"), std::string::npos) << html;
    const std::string csv = read_text((folder.path() / "report" / "dede2nuvok-files.csv").string());
    EXPECT_TRUE(csv.starts_with("address,outcome,detail,http_status,referrers\r\n")) << csv;
    EXPECT_NE(csv.find("/uploads/missing.jpg,缺失,"), std::string::npos) << csv;
    // An address of another site has no detail and no HTTP status, hence the two empty columns
    // before its referrer.
    EXPECT_NE(csv.find("http://other.example.org/x.png,其他网站的地址（未改动）,,,文章 1\r\n"),
              std::string::npos)
        << csv;
    const std::string summary = site_verify::verification_summary(verification);
    EXPECT_NE(summary.find("缺失 1"), std::string::npos);
    // Not "everything arrived" while files are missing.
    EXPECT_TRUE(summary.ends_with("全部应迁移的内容都已迁移，但有 2 个文件缺失或未能处理。\n")) << summary;
    // The page gives the same verdict; its 2 is one missing file plus one refused.
    EXPECT_NE(html.find("全部应迁移的内容都已迁移，但有 2 个文件缺失或未能处理。"), std::string::npos);

    // A rerun copies nothing.
    const RunResult second = migrate(profile);
    ASSERT_EQ(second.outcome, RunOutcome::completed) << second.message;
    ASSERT_TRUE(second.files.has_value());
    EXPECT_EQ(second.files->count(FileOutcome::copied), 0);
    EXPECT_EQ(second.files->count(FileOutcome::replaced), 0);
    // 13 copied, 1 there before and 1 replaced in the first run make 15; the missing and the
    // refused file are not among them.
    EXPECT_EQ(second.files->count(FileOutcome::already_there), 15);
    EXPECT_EQ(second.steps.back().written, 0);
}

INSTANTIATE_TEST_SUITE_P(BothTargets, SiteFilesRunTest,
                         ::testing::Values(TargetKind::sqlite, TargetKind::mysql), [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

// A suite of its own over the same fixture, so that the tests below can be given SQLite alone. The
// tests of SiteFilesRunTest do not run again under it: a TEST_P belongs to the suite it names.
class SiteFilesSqliteTest : public SiteFilesRunTest {};

// Three stages on one target: a run without [files], the files step called directly, then the same
// through the program itself. The first leaves the old addresses in the rows, which gives the
// second something to rewrite.
TEST_P(SiteFilesSqliteTest, TheFilesCommandRewritesAndCopiesOnATargetMigratedWithoutThem) {
    const RunResult rows = migrate(sample_profile(site, *target));
    ASSERT_EQ(rows.outcome, RunOutcome::completed) << rows.message;
    ASSERT_FALSE(rows.files.has_value());
    // Without [files] the rows keep the old site's addresses.
    EXPECT_EQ(target->value("SELECT ico FROM zq_content WHERE id = 1"),
              "http://www.old-site.test/uploads/allimg/240105/1.jpg");

    // A row of the site's own that names the old site, and a migrated row the webmaster edited.
    const std::string columns =
        "acode, scode, subscode, titlecolor, subtitle, filename, author, source, outlink, date, ico, pics, "
        "picstitle, content, tags, enclosure, keywords, description, sorting, status, istop, isrecommend, "
        "isheadline, visits, likes, oppose, create_user, update_user, create_time, update_time";
    // Copies row 1 under a new id and title, old address included. The same list serves INSERT and
    // SELECT, so the columns keep one order; id and title are left out of it since they get values
    // of their own.
    target->run("INSERT INTO zq_content (id, title, " + columns + ") SELECT 900, '本站自己的文章', " +
                columns + " FROM zq_content WHERE id = 1");
    target->run("UPDATE zq_content SET title = '站长改过' WHERE id = 2");
    // Taken after the two changes and before the files step, with every column, so that a changed
    // value in either row shows.
    const Rows untouched = target->rows("SELECT * FROM zq_content WHERE id IN (2, 900) ORDER BY id");

    SiteProfile profile = profile_with_files();
    const RunResult first = files_only(profile);
    ASSERT_EQ(first.outcome, RunOutcome::completed) << first.message;
    EXPECT_EQ(target->value("SELECT ico FROM zq_content WHERE id = 1"), "/uploads/allimg/240105/1.jpg");
    EXPECT_EQ(target->rows("SELECT * FROM zq_content WHERE id IN (2, 900) ORDER BY id"), untouched);
    EXPECT_NE(testing::nuvok_shows(target->value("SELECT content FROM zq_content WHERE id = 1"))
                  .find("src=\"/uploads/a%20b.jpg\""),
              std::string::npos);
    ASSERT_TRUE(first.files.has_value());
    EXPECT_EQ(first.files->count(FileOutcome::copied), 12);
    EXPECT_EQ(first.files->count(FileOutcome::missing), 1);
    EXPECT_EQ(find_file(*first.files, "/uploads/missing.jpg")->referrers,
              (std::vector<FileReference>{{"content", 1}}));
    ASSERT_EQ(first.steps.size(), 2u);
    EXPECT_GT(first.steps[0].written, 0);
    // Rows the command rewrote are still as the migration left them, not changed in NuvokCMS.
    for (const auto& item : site_verify::verify_site(profile).missing)
        if (item.id != 2) {
            // Row 2 is left out because the webmaster did change it. For the others this reason
            // would mean that the step's own rewriting looks like an edit made in NuvokCMS.
            EXPECT_NE(item.reason, site_verify::MissingReason::changed_in_nuvok) << item.id;
        }

    // Again: nothing left to rewrite or to copy.
    const RunResult second = files_only(profile);
    ASSERT_EQ(second.outcome, RunOutcome::completed) << second.message;
    // steps[0] is the rewriting of rows: above 0 the first time, 0 now. Row 900 still names the
    // old site and is passed over again.
    EXPECT_EQ(second.steps[0].written, 0);
    EXPECT_EQ(second.files->count(FileOutcome::copied), 0);

    // The command: the missing file makes exit status 1, and the report names it.
    const fs::path profile_file = folder.path() / "site.toml";
    std::ofstream(profile_file) << site_profile::render_site_profile(profile, true);
    const std::string report = (folder.path() / "files-report").string();
    // std::system returns a wait status, from which WEXITSTATUS takes the program's own exit
    // status. The output goes to out.txt to be read below.
    const int status = std::system((std::string(DEDE2NUVOK) + " files " + profile_file.string() +
                                    " --report " + report + " > " + (folder.path() / "out.txt").string())
                                       .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(read_text(report + "/dede2nuvok-report.html").find("/uploads/missing.jpg"), std::string::npos);
    // Its last line is the files' verdict.
    const std::string out = read_text((folder.path() / "out.txt").string());
    EXPECT_TRUE(out.ends_with("\n网站文件：有 2 个文件缺失或未能处理。\n")) << out;

    // Without [files] the command has nothing to do: a profile error.
    profile.files.reset();
    // The earlier profile is overwritten, and the same command now ends with 2, the status of a
    // profile error, not the 1 of missing files. Its message on stderr is expected and thrown
    // away.
    std::ofstream(profile_file, std::ios::trunc) << site_profile::render_site_profile(profile, true);
    const int refused =
        std::system((std::string(DEDE2NUVOK) + " files " + profile_file.string() + " 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(refused), 2);
}

// The stop is asked for from inside the run, by the progress callback, so it comes at a known
// point, after the third file, and not at a moment that depends on timing.
TEST_P(SiteFilesSqliteTest, AStopDuringTheFilesStepKeepsWhatWasCopiedAndTheNextRunCompletes) {
    const SiteProfile profile = profile_with_files();
    std::atomic<bool> stop{false};
    ExecutionLog log;
    const RunResult stopped = site_migration::run_site_migration(
        {profile, false, false, 1000}, stop,
        [&stop](const site_migration::Progress& progress) {
            // The step's name is tested as well, since another step may also reach 3.
            if (progress.step.name == "files" && progress.step.done == 3) stop = true;
        },
        log);
    EXPECT_EQ(stopped.outcome, RunOutcome::stopped);
    ASSERT_TRUE(stopped.files.has_value());
    EXPECT_FALSE(stopped.files->finished);
    EXPECT_EQ(stopped.files->unchecked(), static_cast<std::int64_t>(stopped.files->files.size()) - 3);
    EXPECT_EQ(stopped.steps.back().done, 3);
    // The unchecked files are not reported as missing.
    EXPECT_EQ(stopped.files->count(FileOutcome::missing), 0);

    const RunResult resumed = migrate(profile);
    ASSERT_EQ(resumed.outcome, RunOutcome::completed) << resumed.message;
    EXPECT_TRUE(resumed.files->finished);
    // The sum is compared, not the parts: files the stopped run brought over now count as already
    // there, so how the 15 split depends on which came first.
    EXPECT_EQ(resumed.files->count(FileOutcome::copied) + resumed.files->count(FileOutcome::replaced) +
                  resumed.files->count(FileOutcome::already_there),
              15);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SiteFilesSqliteTest, ::testing::Values(TargetKind::sqlite));

// Each case gives a host and a path as a webmaster might type them, and the addresses expected, in
// order. A closing slash and spaces around the host go, and the path is joined with one slash:
// host a.test with spaces around it and path cms/ make a.test/cms. A host without a scheme makes
// two addresses, http first.
TEST(OldSiteAddressesTest, DedeBaseHostAndCmsPathMakeTheDefault) {
    struct Case {
        const char* basehost;
        const char* cmspath;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {"", "/cms", {}},
        {"http://www.a.test/", "", {"http://www.a.test"}},
        {" https://a.test ", "cms/", {"https://a.test/cms"}},
        // No scheme: DedeCMS itself would write either.
        {"www.a.test", "/cms", {"http://www.a.test/cms", "https://www.a.test/cms"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(site_files::addresses_from_basehost(c.basehost, c.cmspath), c.addresses) << c.basehost;
}

TEST(SiteFilesDownloadTest, FilesNotUnderTheDedeRootAreDownloadedFromTheOldSite) {
    // Local servers play the old site, so each answer is fixed and the requests can be counted.
    HttpTestServer server;
    // The site's pictures on a host of their own, the second old address.
    HttpTestServer pictures;
    pictures.answer("/uploads/pic.jpg", HttpAnswer(200, "from the picture host"));
    server.answer("/uploads/here.jpg", HttpAnswer(200, "downloaded bytes"));
    server.answer("/uploads/gone.jpg", HttpAnswer(404, "not found"));
    server.answer("/uploads/away.jpg", HttpAnswer(302, "").header("Location: http://elsewhere.test/a.jpg"));
    RunFolder folder;
    DedeSite site;
    // Article 1's body is replaced and its thumbnail cleared, so its addresses are the four
    // written here: one on each server in full, two root-relative.
    site.run("UPDATE dede_addonarticle SET body = '<img src=\"" + server.base() +
             "/uploads/here.jpg\"><img src=\"/uploads/gone.jpg\"><img src=\"/uploads/away.jpg\">"
             "<img src=\"" +
             pictures.base() +
             "/uploads/pic.jpg\">' WHERE aid = 1;"
             "UPDATE dede_archives SET litpic = '' WHERE id = 1;");
    const auto target = make_target(TargetKind::sqlite, folder, "download");
    SiteProfile profile = sample_profile(site, *target);
    profile.options.parts = {step_kinds::Part::categories, step_kinds::Part::articles};
    const fs::path nuvok_root = folder.path() / "nuvok";
    // With no DedeCMS root there is nothing to copy from, so the files must be fetched. The two
    // addresses are given outright because the servers' bases are known at run time only; the old
    // site comes first in the list and the picture host second.
    profile.files = FilesProfile{std::nullopt, nuvok_root,
                                 std::vector<std::string>{server.base(), pictures.base()}, true};

    const RunResult first = migrate(profile);
    ASSERT_EQ(first.outcome, RunOutcome::completed) << first.message;
    ASSERT_TRUE(first.files.has_value());
    const FilesReport& files = *first.files;
    EXPECT_EQ(read_text((nuvok_root / "uploads/here.jpg").string()), "downloaded bytes");
    EXPECT_EQ(find_file(files, "/uploads/here.jpg")->outcome, FileOutcome::downloaded);
    const FileCheck* gone = find_file(files, "/uploads/gone.jpg");
    EXPECT_EQ(gone->outcome, FileOutcome::failed);
    // The status is kept for the report. The body of the 404 answer must not be saved as the file,
    // which the check of gone.jpg on disk below shows.
    EXPECT_EQ(gone->http_status, 404);
    EXPECT_EQ(find_file(files, "/uploads/away.jpg")->outcome, FileOutcome::failed);
    EXPECT_FALSE(fs::exists(nuvok_root / "uploads/gone.jpg"));
    // Asked of the host the body named, not first of the old site.
    EXPECT_EQ(read_text((nuvok_root / "uploads/pic.jpg").string()), "from the picture host");
    EXPECT_EQ(server.requests("/uploads/pic.jpg"), 0);
    EXPECT_EQ(target->value("SELECT content FROM zq_content WHERE id = 1").find(server.base()),
              std::string::npos);

    // A rerun fetches nothing that is there already.
    const RunResult second = migrate(profile);
    ASSERT_TRUE(second.files.has_value());
    EXPECT_EQ(find_file(*second.files, "/uploads/here.jpg")->outcome, FileOutcome::already_there);
    // Still the one request of the first run: the second found the file in place.
    EXPECT_EQ(server.requests("/uploads/here.jpg"), 1);
}

}  // namespace
}  // namespace dede::testing
