// The whole-site run against the sample site, into both target kinds: the
// same tables as the migration by hand, resume after a stop, a second run
// that writes nothing, and a source server that goes away midway.

#include "site_run/site_run.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <sstream>

#include "common/execution_log.h"
#include "common/time_text.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run_call.h"
#include "site_verify/verification.h"
#include "support/by_hand_migration.h"
#include "support/nuvok_shows.h"

namespace dede::testing {
namespace {

using site_migration::Progress;
using site_migration::RunOutcome;
using site_migration::RunResult;
using site_migration::RunSettings;
using site_profile::SiteProfile;
using site_profile::TargetKind;

// Taken at the top of a test, before the first run, and handed to expect_same_tables as the start
// of the span in which clock times may differ.
std::string now_text() { return standard_time_text(current_local_time()); }

// GoogleTest makes a new object for each test and parameter, so each starts with a freshly loaded
// site. Targets are locals of the test body and go away before folder does.
class SiteRunTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

// Fills one target with the separate program and another with the site run, brings the known id
// difference into line, and compares the tables. A second run over the filled target must then
// leave them as they are.
TEST_P(SiteRunTest, OneStepLeavesTheTablesOfTheMigrationByHandAndASecondRunWritesNothing) {
    const std::string run_start = now_text();
    const auto by_hand = make_target(GetParam(), folder, "by_hand");
    const auto one_step = make_target(GetParam(), folder, "one_step");
    const SiteProfile hand_profile = sample_profile(site, *by_hand);
    const auto& login = hand_profile.source.login;
    // The program takes its login as text, so the port number is turned back into a string.
    const ByHandSource source{login.host, std::to_string(login.port), login.user, login.password,
                              login.database};
    const std::string dir = folder.path().string();
    if (GetParam() == TargetKind::sqlite) {
        run_program(DEDE_TO_SQLITE,
                    migration_script(source, sqlite_by_hand(by_hand->profile().file), dir + "/log"), dir);
    } else {
        const auto& target = by_hand->profile().login;
        run_program(DEDE_TO_MYSQL,
                    migration_script(source,
                                     mysql_by_hand(target.host, std::to_string(target.port), target.user,
                                                   target.password, target.database),
                                     dir + "/log"),
                    dir);
    }

    // The single-page button gives pages the next free ids (14 on); the run
    // gives them ids from 2^24 on, which DedeCMS's own never reach, and the
    // detail URL names them so. All else is the same.
    for (const auto& page : by_hand->rows("SELECT id, filename FROM zq_content WHERE id > 13")) {
        // Page 14 moves to 16777216 and page 15 to 16777217. The new ids lie far above the old
        // ones, so an update cannot hit an id still in use by a page waiting to be moved.
        const std::string moved = std::to_string(std::stoll(page.at(0)) - 14 + (std::int64_t(1) << 24));
        std::string filename = page.at(1);
        // Only an id at the very end of the file name is replaced, so the same digits earlier in
        // it, in a date for instance, stay. A name that does not end in the id is kept whole.
        if (filename.ends_with(page.at(0)))
            filename.replace(filename.size() - page.at(0).size(), page.at(0).size(), moved);
        by_hand->run("UPDATE zq_content SET id = " + moved + ", filename = '" + filename +
                     "' WHERE id = " + page.at(0));
    }

    // The buttons write the fixed author and source; the run keeps DedeCMS's unless told.
    SiteProfile profile = sample_profile(site, *one_step);
    profile.options.fixed_author_source = true;
    const RunResult first = run(profile, true);
    EXPECT_EQ(first.outcome, RunOutcome::completed) << first.message;
    expect_same_tables(*by_hand, *one_step, run_start);

    const std::string contents = one_step->value("SELECT count(*) FROM zq_content");
    // No fresh start this time: a reset would empty the tables, and the run would have to write
    // everything again.
    const RunResult second = run(profile);
    EXPECT_EQ(second.outcome, RunOutcome::completed) << second.message;
    for (const auto& step : second.steps) {
        // Tags and detail URLs are written again, to the same values.
        if (step.name == "tags" || (step.name == "urls" && GetParam() == TargetKind::mysql)) continue;
        EXPECT_EQ(step.written, 0) << step.name;
        // Together with zero written, this shows that the rows were recognised as present, not
        // skipped as failures.
        EXPECT_EQ(step.already_there, step.total) << step.name;
    }
    EXPECT_EQ(one_step->value("SELECT count(*) FROM zq_content"), contents);
    // The row count alone would miss a changed value, above all in the tags and URLs that were
    // written again, so the cells are compared once more.
    expect_same_tables(*by_hand, *one_step, run_start);
    EXPECT_TRUE(site_verify::verify_site(profile, &first).complete());
}

// Stops a run at three different depths, resumes it without a fresh start, and holds the result
// against a target filled in one go.
TEST_P(SiteRunTest, StoppedAfterSomeRowsThenResumedEqualsAnUninterruptedRun) {
    const std::string run_start = now_text();
    const auto whole = make_target(GetParam(), folder, "whole");
    ASSERT_EQ(run(sample_profile(site, *whole), true).outcome, RunOutcome::completed);

    // Stops among the categories, the content, and the detail URLs (when
    // every item is already there).
    for (const auto& [stop_after, items_all_there] : {std::pair{3, false}, {15, false}, {52, true}}) {
        SCOPED_TRACE(stop_after);
        const auto resumed = make_target(GetParam(), folder, "resumed" + std::to_string(stop_after));
        const SiteProfile profile = sample_profile(site, *resumed);
        std::atomic<bool> stop{false};
        std::int64_t written = 0;
        // Counts progress calls of unfinished steps that have done something, and raises the flag
        // at the limit. With stop_after 3, the third such call sets stop. The counter runs on
        // across steps, which is how 15 and 52 reach later ones.
        const auto count_rows = [&](const Progress& progress) {
            if (progress.step.done > 0 && !progress.step.finished) ++written;
            if (written >= stop_after) stop = true;
        };
        // The small batch of 2 puts batch borders close together, so the stop falls near them as
        // well as inside a batch.
        const RunResult stopped = run(profile, true, count_rows, &stop, 2);
        EXPECT_EQ(stopped.outcome, RunOutcome::stopped);
        EXPECT_NE(stopped.message.find("继续"), std::string::npos) << stopped.message;
        // The run may have written fewer rows than the calls counted, but not go on writing past
        // the stop.
        EXPECT_LE(stopped.written(), stop_after);
        // Verification asks for the migrated items, so a stop among the detail URLs already counts
        // as complete, while the two earlier stops do not.
        EXPECT_EQ(site_verify::verify_site(profile, &stopped).complete(), items_all_there);

        // Leaving out the fresh start is the point: the rows of the stopped run must stay and be
        // built upon.
        const RunResult rest = run(profile);
        EXPECT_EQ(rest.outcome, RunOutcome::completed) << rest.message;
        expect_same_tables(*whole, *resumed, run_start);
    }
}

// The tags step's log lines of a run (in no particular order), and its counts in `tags`.
std::vector<std::string> tag_lines(const SiteProfile& profile, std::int64_t batch_size,
                                   site_migration::StepProgress& tags) {
    // A fixed clock gives both runs the same times in their log lines; with the real clock the
    // lines could not be compared as text.
    ExecutionLog log([] { return DateTime{2024, 1, 5, 9, 0, 0}; });
    const std::atomic<bool> no_stop{false};
    // Calls the run directly because the run() helper keeps its log to itself. The batch size is
    // also given as the fifth setting, which the helper leaves at its default.
    const RunResult result =
        site_migration::run_site_migration({profile, true, false, batch_size, batch_size}, no_stop, {}, log);
    EXPECT_EQ(result.outcome, RunOutcome::completed) << result.message;
    // If there is no step of this name, the caller's counts stay as they were passed in.
    for (const auto& step : result.steps)
        if (step.name == "tags") tags = step;
    std::vector<std::string> lines;
    std::istringstream text(log.text());
    for (std::string line; std::getline(text, line);)
        if (line.find("tags") != std::string::npos) lines.push_back(line);
    return lines;
}

// Reads the same tag rows once in a batch of 1000 and once in batches of 2; the batch size must
// change neither the tags, nor the counts, nor the log lines.
TEST_P(SiteRunTest, TagsReadInBatchesOfItemsGiveTheTagsAndLinesOfTheWholeListing) {
    // An item's tags scattered over the table, out of id order, and rows no
    // item answers (aid 0, an unknown id).
    site.run(
        "INSERT INTO dede_taglist (tid, aid, arcrank, typeid, tag) VALUES (9, 6, 0, 4, '山水'), "
        "(7, 1, 0, 2, '新闻'), (20, 0, 0, 2, '无主'), (8, 999, 0, 2, '无此'), (11, 2, 0, 2, 'b2');");
    const auto whole = make_target(GetParam(), folder, "whole");
    const auto batched = make_target(GetParam(), folder, "batched");
    site_migration::StepProgress whole_tags, batched_tags;
    std::vector<std::string> whole_lines = tag_lines(sample_profile(site, *whole), 1000, whole_tags);
    std::vector<std::string> batched_lines = tag_lines(sample_profile(site, *batched), 2, batched_tags);

    const char* tags = "SELECT id, tags FROM zq_content WHERE tags <> '' ORDER BY id";
    EXPECT_EQ(testing::nuvok_shows(whole->rows(tags)),
              (Rows{{"1", "公司,乔迁,新闻"}, {"2", "birthday,it's,b2"}, {"6", "风景,山水"}, {"10", "龙井"}}));
    // The raw cells are compared here, so a difference that nuvok_shows might even out is still
    // seen.
    EXPECT_EQ(batched->rows(tags), whole->rows(tags));
    // The fixture's six tag rows and the five added above make 11. Three of the five belong to
    // items 1, 2 and 6, giving 9 written; aid 0 and aid 999 give the 2 failures.
    EXPECT_EQ(batched_tags.written, 9);
    EXPECT_EQ(batched_tags.failed, 2);
    EXPECT_EQ(batched_tags.total, 11);
    // The same lines: the two ids that name no item, each with the run's own
    // reason, and the step's counter line.
    ASSERT_EQ(batched_lines.size(), 3u);
    // Counting the reason text makes sure that two of the three lines are failures; the size check
    // alone would accept three lines of another sort.
    EXPECT_EQ(std::count_if(batched_lines.begin(), batched_lines.end(),
                            [](const std::string& line) {
                                return line.find("的内容（该内容未写入NUVOKCMS）。执行时间：") !=
                                       std::string::npos;
                            }),
              2);
    // Batches may reach the items in another order, so both lists are sorted and only their
    // content counts.
    std::sort(whole_lines.begin(), whole_lines.end());
    std::sort(batched_lines.begin(), batched_lines.end());
    EXPECT_EQ(batched_lines, whole_lines);
}

// Makes the commit of the articles step fail through a lock held by a second connection, then
// checks that counts, problems, log and verification agree that no article was written, and that
// the next run repairs it.
TEST(SiteRunSqliteTest, RowsOfATransactionLostAtItsCommitCountAsFailedWithTheirLines) {
    RunFolder folder;
    DedeSite site;
    const auto target = make_target(TargetKind::sqlite, folder, "target");
    const SiteProfile profile = sample_profile(site, *target);
    // A second program reads the file all through the articles step, so the
    // step's commit finds it locked (after the busy timeout) and is rolled back.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(profile.target.file.c_str(), &reader), SQLITE_OK);
    bool reading = false;
    // The progress callback is the hook for taking and releasing the lock at the right step. It
    // runs on calls from the run itself, so the lock is in place before the step's commit.
    const auto hold_during_articles = [&](const Progress& progress) {
        const bool articles = progress.step.name == "articles" && !progress.step.finished;
        // In SQLite a plain BEGIN takes no lock; the SELECT takes the shared one, and the open
        // transaction keeps it. If either fails, reading stays false and the next call tries
        // again.
        if (articles && !reading)
            reading = sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM zq_content;", nullptr, nullptr,
                                   nullptr) == SQLITE_OK;
        // The first call that is not for unfinished articles lets go of the lock, so later steps
        // can commit. A failed COMMIT leaves reading true and is tried again at the next call.
        if (!articles && reading)
            reading = sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK;
    };
    ExecutionLog log;
    const std::atomic<bool> no_stop{false};
    const RunResult result =
        site_migration::run_site_migration({profile, true}, no_stop, hold_during_articles, log);
    sqlite3_close(reader);

    // Losing one step's transaction does not end the run: it still completes and reports the loss
    // through its counts.
    EXPECT_EQ(result.outcome, RunOutcome::completed) << result.message;
    std::int64_t articles = 0;
    for (const auto& step : result.steps) {
        SCOPED_TRACE(step.name);
        if (step.name == "articles") {
            articles = step.total;
            // The rows had gone into the transaction before the commit failed, so they must be
            // counted as failed and not as written.
            EXPECT_EQ(step.written, 0);
            EXPECT_EQ(step.failed, step.total);
        } else if (step.name != "tags") {  // the tags of the missing articles fail, with their lines
            EXPECT_EQ(step.failed, 0);
        }
        // Holds for the lost step too: moving rows from written to failed must not change the
        // number done.
        EXPECT_EQ(step.done, step.written + step.already_there + step.failed);
    }
    // With no articles, the equalities below would hold as 0 == 0 and prove nothing.
    ASSERT_GT(articles, 0);
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE scode = '2'"), "0");
    std::int64_t problems = 0;
    for (const auto& problem : result.problems) {
        // The tags of the lost articles add problems of their own, with another reason, so only
        // those of kind articles are counted.
        if (problem.kind != "articles") continue;
        EXPECT_FALSE(problem.written);
        EXPECT_NE(problem.error.find("locked"), std::string::npos) << problem.error;
        ++problems;
    }
    EXPECT_EQ(problems, articles);
    // Each article has its failure line.
    std::int64_t failure_lines = 0;
    std::istringstream text(log.text());
    for (std::string line; std::getline(text, line);)
        if (line.starts_with("写入1条数据失败。")) ++failure_lines;
    EXPECT_EQ(failure_lines, articles);
    const auto verification = site_verify::verify_site(profile, &result);
    // Verification must list each lost article once; the loop below then checks that they are put
    // down to the failed write and carry the lock error.
    EXPECT_EQ(verification.missing_listed(), articles);
    std::int64_t failed_items = 0;
    for (const auto& item : verification.missing) {
        if (item.reason != site_verify::MissingReason::write_failed) continue;
        EXPECT_NE(item.detail.find("locked"), std::string::npos) << item.detail;
        ++failed_items;
    }
    EXPECT_EQ(failed_items, articles);

    // Nothing half-written: the next run brings the articles.
    EXPECT_EQ(run(profile).outcome, RunOutcome::completed);
    EXPECT_TRUE(site_verify::verify_site(profile).complete());
}

// With new ids, each item's tags (the fixture's dede_taglist) are on the row
// the map gives it, and that row is not at the DedeCMS id.
void expect_tags_through_the_map(const NuvokTarget& target, const RunResult& result) {
    // Expected tags by DedeCMS id: 2 + 2 + 1 + 1 = 6 tag rows, the number the step must report as
    // written further down.
    const std::map<std::string, std::string> tags = {
        {"1", "公司,乔迁"}, {"2", "birthday,it's"}, {"6", "风景"}, {"10", "龙井"}};
    int moved = 0;
    for (const auto& [dede_id, expected] : tags) {
        // The kind is filtered because a category, page or link may have the same DedeCMS id as an
        // item, and its row in the map would then answer instead.
        const std::string nuvok_id = target.value(
            "SELECT nuvok_id FROM dede2nuvok_map WHERE kind NOT IN "
            "('category', 'page', 'link') AND dede_id = " +
            dede_id);
        ASSERT_FALSE(nuvok_id.empty()) << dede_id;
        // Adds 1 for an item whose id changed. One item may happen to get its old number, so the
        // check after the loop asks for at least one moved item, not for all four.
        moved += nuvok_id != dede_id;
        EXPECT_EQ(nuvok_shows(target.value("SELECT tags FROM zq_content WHERE id = " + nuvok_id)), expected)
            << dede_id;
    }
    EXPECT_GT(moved, 0);
    const auto step = std::find_if(result.steps.begin(), result.steps.end(),
                                   [](const auto& s) { return s.name == "tags"; });
    ASSERT_NE(step, result.steps.end());
    EXPECT_EQ(step->written, 6);
    // The tag of an item that is not there fails with that reason, and is written nowhere.
    EXPECT_EQ(step->failed, 1);
    // Item 9999 is put into dede_taglist by the calling test, which has to do so before the run
    // whose result is passed in.
    EXPECT_TRUE(std::any_of(result.problems.begin(), result.problems.end(), [](const auto& problem) {
        return problem.kind == "tags" && problem.id == 9999 &&
               problem.error == "其内容不在NUVOKCMS中（未迁移）";
    }));
    EXPECT_EQ(target.value("SELECT count(*) FROM zq_content WHERE tags LIKE '%孤立%'"), "0");
}

// With new ids, a first run into an empty target is allowed, a repeat is refused, and a fresh
// start is allowed again with the same outcome.
TEST_P(SiteRunTest, WithoutTheDedeIdsAFilledTargetIsRefusedUnlessFresh) {
    const auto target = make_target(GetParam(), folder, "target");
    SiteProfile profile = sample_profile(site, *target);
    profile.options.keep_ids = false;
    site.run("INSERT INTO dede_taglist (tid, aid, arcrank, typeid, tag) VALUES (7, 9999, 0, 2, '孤立')");
    const RunResult first = run(profile);
    ASSERT_EQ(first.outcome, RunOutcome::completed) << first.message;
    const std::string contents = target->value("SELECT count(*) FROM zq_content");
    EXPECT_EQ(contents, "14");
    expect_tags_through_the_map(*target, first);

    const RunResult again = run(profile);
    EXPECT_EQ(again.outcome, RunOutcome::refused);
    EXPECT_EQ(again.reason, site_migration::RunReason::filled_target_without_ids);
    EXPECT_NE(again.message.find("options.keep_ids = false"), std::string::npos) << again.message;
    EXPECT_NE(again.message.find("--fresh"), std::string::npos) << again.message;
    // The refusal has to come before any write, so the number of rows is unchanged.
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), contents);

    const RunResult fresh = run(profile, true);
    EXPECT_EQ(fresh.outcome, RunOutcome::completed);
    // The same count as before shows that the fresh start cleared the old rows; new ids on top of
    // them would have given 28. The tags are then looked up again through the map, since ids may
    // differ from the first run.
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), contents);
    expect_tags_through_the_map(*target, fresh);
    EXPECT_TRUE(site_verify::verify_site(profile).complete());
}

// Gives categories 1 and 2 the codes 11 and 12 and follows the change through child categories,
// articles and the single page.
TEST_P(SiteRunTest, TheCategoryMapGivesCategoriesTheirChildrenAndTheirContentTheNewCode) {
    const auto target = make_target(GetParam(), folder, "target");
    SiteProfile profile = sample_profile(site, *target);
    profile.category_map = {{1, 11}, {2, 12}};
    ASSERT_EQ(run(profile).outcome, RunOutcome::completed);
    // Category 1 is a cover page with children 2 and 3; 2 holds articles 1 and 2.
    EXPECT_EQ(
        target->rows("SELECT scode, pcode FROM zq_content_sort WHERE scode IN ('11', '12', '3') ORDER BY id"),
        (Rows{{"11", "0"}, {"12", "11"}, {"3", "11"}}));
    EXPECT_EQ(target->rows("SELECT id, scode FROM zq_content WHERE id IN (1, 2, 3) ORDER BY id"),
              (Rows{{"1", "12"}, {"2", "12"}, {"3", "3"}}));
    // Content left under an old code would belong to no category of the target.
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE scode = '1' OR scode = '2'"), "0");
    // The single page of category 1 and the detail URLs of code 12 follow.
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content WHERE scode = '11'"), "1");
    EXPECT_EQ(target->value("SELECT filename FROM zq_content WHERE id = 1"), "2024/0105/1");
    EXPECT_TRUE(site_verify::verify_site(profile).complete());
}

// A repeat run must recognise its rows under the mapped codes and by a title that holds a quote;
// failing at either would write them a second time.
TEST_P(SiteRunTest, ASecondRunWithACategoryMapAndAPageTitleWithAQuoteWritesNothing) {
    // Category 7 is a single page; 2 holds articles.
    site.run("UPDATE dede_arctype SET typename = 'We''re here' WHERE id = 7");
    const auto target = make_target(GetParam(), folder, "target");
    SiteProfile profile = sample_profile(site, *target);
    profile.category_map = {{2, 12}, {7, 17}};
    ASSERT_EQ(run(profile).outcome, RunOutcome::completed);
    const std::string categories = target->value("SELECT count(*) FROM zq_content_sort");
    const std::string contents = target->value("SELECT count(*) FROM zq_content");

    const RunResult second = run(profile);
    EXPECT_EQ(second.outcome, RunOutcome::completed) << second.message;
    for (const auto& step : second.steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.failed, 0);
        // Unlike in the by-hand test, the urls step is left out of the check for both target kinds
        // here.
        if (step.name == "tags" || step.name == "urls") continue;  // written again, to the same values
        EXPECT_EQ(step.written, 0);
        EXPECT_EQ(step.already_there, step.total);
    }
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), categories);
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content"), contents);
    // A second category row with code 12 would mean the repeat run had looked for the old code 2
    // and found nothing.
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort WHERE scode = '12'"), "1");
    // Expects exactly one row, so a page written twice or a title cut at the quote both fail here.
    EXPECT_EQ(testing::nuvok_shows(target->rows("SELECT title FROM zq_content WHERE scode = '17'")),
              (Rows{{"We're here"}}));
}

TEST(SiteRunSqliteTest, AStopIsHeardBetweenTwoRowsOfOneBatch) {
    RunFolder folder;
    DedeSite site;
    add_articles(site, 30);
    const auto target = make_target(TargetKind::sqlite, folder, "target");
    std::atomic<bool> stop{false};
    // The flag goes up at the first progress call that reports an article done, while the rest of
    // the batch is still waiting.
    const auto stop_at_first_article = [&](const Progress& progress) {
        if (progress.step.name == "articles" && progress.step.done > 0) stop = true;
    };
    // The default batch holds all 33 articles.
    const RunResult stopped = run(sample_profile(site, *target), false, stop_at_first_article, &stop);
    EXPECT_EQ(stopped.outcome, RunOutcome::stopped);
    EXPECT_EQ(stopped.reason, site_migration::RunReason::stop_requested);
    // One more article may be under way when the flag is raised, hence 1 or 2. A run that looked
    // at the flag only between batches would leave 33. The lower bound shows that rows written
    // before the stop are kept.
    const int articles = std::stoi(target->value("SELECT count(*) FROM zq_content"));
    EXPECT_GE(articles, 1);
    EXPECT_LE(articles, 2);
}

// Puts SQL into the table name, the channel and the category list in turn, and expects a refusal
// that leaves the filled target as it was.
TEST_P(SiteRunTest, ACustomModelThatWouldChangeTheSqlIsRefusedBeforeAnythingIsWritten) {
    const auto target = make_target(GetParam(), folder, "target");
    // The target is filled first, because a reset would leave no trace in an empty one.
    ASSERT_EQ(run(sample_profile(site, *target)).outcome, RunOutcome::completed);
    const std::string categories = target->value("SELECT count(*) FROM zq_content_sort");
    struct Case {
        const char* table;
        const char* channel;
        const char* categories;
    };
    // Each case spoils one field and keeps the other two valid, so a refusal can be traced to that
    // field.
    for (const Case& c :
         {Case{"dede_addoncase` WHERE 1=1 --", "17", "9"}, Case{"dede_addoncase", "17 OR 1=1", "9"},
          Case{"dede_addoncase", "17", "9) OR (1=1"}}) {
        SCOPED_TRACE(c.table + std::string(" / ") + c.channel + " / " + c.categories);
        SiteProfile profile = sample_profile(site, *target);
        profile.custom_models.front() = {c.table, c.channel, c.categories, {}};
        // A fresh start is the harshest setting: if the model were checked after the reset, the
        // categories would already be gone and the count below would differ.
        const RunResult refused = run(profile, true);
        EXPECT_EQ(refused.outcome, RunOutcome::refused);
        EXPECT_NE(refused.message.find("自定义模型"), std::string::npos) << refused.message;
        // Not even --fresh's reset ran.
        EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_sort"), categories);
    }
}

// Runs each TEST_P above once per target kind; the plain TEST cases of SiteRunSqliteTest are
// outside this and use SQLite alone.
INSTANTIATE_TEST_SUITE_P(Targets, SiteRunTest, ::testing::Values(TargetKind::sqlite, TargetKind::mysql),
                         [](const auto& info) {
                             // The name ends up in the test's full name, where GoogleTest accepts
                             // only letters, digits and underscores.
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
