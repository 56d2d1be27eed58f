// What a DedeCMS site holds beside its items: the fields a site added to its
// models, with each item's values; the friend links' groups; custom tags and
// ad codes as labels, under the names the converter gives their blocks. On
// both targets, through a resumed run, --update and the rollback.

#include <gtest/gtest.h>

#include <atomic>

#include "common/execution_log.h"
#include "convert_rules/pipelines.h"
#include "site_run/rollback.h"
#include "site_run/site_fixture.h"
#include "site_run/site_run.h"
#include "site_run/site_run_call.h"

namespace dede::testing {
namespace {

using site_migration::RunOutcome;
using site_migration::RunResult;
using site_profile::SiteProfile;
using site_profile::TargetKind;

// The parameter picks the target database, so each test puts SQLite and MySQL through the same
// checks. The folder is declared before the site and so outlives it.
class SiteExtrasTest : public ::testing::TestWithParam<TargetKind> {
protected:
    RunFolder folder;
    DedeSite site;
};

// Gives the first step of that name, or nullptr when the run had none, so callers check it before
// use. The pointer leads into result.steps: the result must outlive it and must not be a
// temporary.
const site_migration::StepProgress* step_of(const RunResult& result, const std::string& name) {
    for (const auto& step : result.steps)
        if (step.name == name) return &step;
    return nullptr;
}

// Writes one line a problem: its kind, a space and its error. WhatNuvokCannotHoldIsNamed searches
// for texts that span the kind and the error, so a change of this format breaks those searches.
std::string problems(const RunResult& result) {
    std::string text;
    for (const auto& problem : result.problems) text += problem.kind + " " + problem.error + "\n";
    return text;
}

constexpr const char* kCaseValues =
    "SELECT ext_client, ext_budget, ext_grade, ext_services, ext_logo, ext_finished FROM zq_content_ext "
    "WHERE contentid = 12";

// One target goes through four stages in this order: first run, rerun, --update, rollback. Each
// stage is judged against what the one before left, so rows changed in between would upset the
// later checks.
TEST_P(SiteExtrasTest, FieldsLinkGroupsAndLabelsArriveAreKeptAndAreUndone) {
    const auto target = make_target(GetParam(), folder, "extras");
    const SiteProfile profile = sample_profile(site, *target);
    // Moves one link into the second type before the run, so that the links fall into two groups
    // and the expected gids are 1, 1, 2.
    site.run("UPDATE dede_flink SET typeid = 2 WHERE id = 3");
    const RunResult first = run(profile, true);
    ASSERT_EQ(first.outcome, RunOutcome::completed) << first.message << problems(first);
    EXPECT_TRUE(first.problems.empty()) << problems(first);

    // The fields the sites added, beside NuvokCMS's own of the product
    // model; the two the profile maps into the content row are no fields.
    EXPECT_EQ(target->rows(
                  "SELECT name, type, value, description FROM zq_extfield WHERE mcode = '2' ORDER BY name"),
              (Rows{{"ext_budget", "1", "", "预算（万元）"},
                    {"ext_client", "1", "", "客户"},
                    {"ext_editor", "1", "", "责任编辑"},
                    {"ext_finished", "7", "", "完成时间"},
                    {"ext_grade", "9", "一星,二星,三星", "评级"},
                    {"ext_logo", "5", "", "客户标志"},
                    {"ext_services", "4", "设计,开发,运维", "服务"}}));
    // The seven rows above and the three NuvokCMS brought itself, which the rollback at the end
    // leaves.
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_extfield"), "10");
    // Each item's values, one row an item that has any, in NuvokCMS's stored form.
    EXPECT_EQ(target->rows(kCaseValues),
              (Rows{{"某银行", "1280.5", "三星", "设计,开发", "/uploads/allimg/240112/12-logo.png",
                     "2024-01-17 09:00:00"}}));
    EXPECT_EQ(target->value("SELECT ext_client FROM zq_content_ext WHERE contentid = 13"),
              "Joe&#039;s 连锁店");
    EXPECT_EQ(target->value("SELECT ext_editor FROM zq_content_ext WHERE contentid = 1"), "王编辑");
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_ext"), "3");
    // Link 3 is of DedeCMS's second link type.
    EXPECT_EQ(target->rows("SELECT gid FROM zq_link ORDER BY id"), (Rows{{"1"}, {"1"}, {"2"}}));

    // The converted templates' blocks name the labels the run wrote.
    const std::string converted = convert_template(
        "<div>{dede:mytag name='hotline'/}</div>{dede:myad name='index_banner'/}"
        "{dede:flink typeid='2' row='5'/}",
        TemplateKind::pc, {false, true});
    // Goes from the rows to the template: the name stored for a label has to stand in the
    // converted text in label form. On an empty table the loop would check nothing; the two rows
    // expected after it rule that out.
    for (const auto& label :
         target->rows("SELECT name, value, type, description FROM zq_label ORDER BY id")) {
        SCOPED_TRACE(label.at(0));
        EXPECT_NE(converted.find("{label:" + label.at(0) + "}"), std::string::npos) << converted;
        EXPECT_EQ(label.at(2), "5");
    }
    // The group number in the template is the gid link 3 got in zq_link, so the converted block
    // lists that link's group.
    EXPECT_NE(converted.find("{nuvok:link gid=2 num=5}"), std::string::npos) << converted;
    EXPECT_EQ(
        target->rows("SELECT value, description FROM zq_label ORDER BY id"),
        (Rows{{"&lt;p class=&quot;hotline&quot;&gt;服务热线：400-800-1234&lt;/p&gt;", "hotline"},
              {"&lt;a href=&quot;/a/news/&quot;&gt;&lt;img src=&quot;/uploads/allimg/240105/banner.jpg&quot; "
               "alt=&quot;新闻动态&quot; /&gt;&lt;/a&gt;",
               "首页横幅广告位"}}));

    // A second run finds everything there.
    const auto counts = [&] {
        // Fields, value rows and labels as one text, 10/3/2 after the first run, so that a failure
        // shows which of the three moved.
        return target->value("SELECT count(*) FROM zq_extfield") + "/" +
               target->value("SELECT count(*) FROM zq_content_ext") + "/" +
               target->value("SELECT count(*) FROM zq_label");
    };
    const std::string before = counts();
    const RunResult again = run(profile);
    ASSERT_EQ(again.outcome, RunOutcome::completed) << again.message << problems(again);
    for (const char* name : {"fields", "field-values", "labels", "ad-labels"}) {
        SCOPED_TRACE(name);
        const auto* step = step_of(again, name);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->written, 0);
        // Rows have to be found, not just left unwritten: a step that looked at nothing would also
        // report 0 written.
        EXPECT_GT(step->already_there, 0);
    }
    EXPECT_EQ(counts(), before);

    // Changed in DedeCMS: --update rewrites the values and the label in place.
    site.run(
        "UPDATE dede_addoncase SET client = '新客户', grade = '一星' WHERE aid = 12;"
        "UPDATE dede_mytag SET normbody = '热线：400-1' WHERE aid = 1");
    ExecutionLog log;
    static const std::atomic<bool> kNoStop{false};
    site_migration::RunSettings update{profile, false, false};
    update.update = true;
    const RunResult updated = site_migration::run_site_migration(update, kNoStop, {}, log);
    ASSERT_EQ(updated.outcome, RunOutcome::completed) << updated.message << problems(updated);
    EXPECT_EQ(target->value("SELECT ext_client FROM zq_content_ext WHERE contentid = 12"), "新客户");
    EXPECT_EQ(target->value("SELECT ext_grade FROM zq_content_ext WHERE contentid = 12"), "一星");
    EXPECT_EQ(target->value("SELECT value FROM zq_label WHERE name = 'mytag_hotline'"), "热线：400-1");
    // Still 10/3/2: the new values went into the rows and the label that were there, with none
    // added beside them.
    EXPECT_EQ(counts(), before);

    // The rollback leaves what NuvokCMS had: its own three fields and their columns.
    const auto undone = site_migration::rollback_migration({profile, false, false}, log);
    EXPECT_TRUE(undone.emptied()) << undone.message;
    // From 10/3/2 the seven added fields, the three value rows and the two labels are gone.
    EXPECT_EQ(counts(), "3/0/0");
    // The columns the run added to the table have to go too, not just the field definitions. Each
    // database lists columns in its own way; MySQL needs the ORDER BY, since without one the order
    // of the rows is not fixed.
    EXPECT_EQ(target->rows(GetParam() == TargetKind::sqlite
                               ? "SELECT name FROM pragma_table_info('zq_content_ext')"
                               : "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                 "DATABASE() AND TABLE_NAME = 'zq_content_ext' ORDER BY ORDINAL_POSITION"),
              (Rows{{"extid"}, {"contentid"}, {"ext_price"}, {"ext_type"}, {"ext_color"}}));
}

// Plants its obstacles before the run, then expects a completed run that names them as problems
// while other values still arrive. The rollback at the end has to tell the site's own rows from
// the run's.
TEST_P(SiteExtrasTest, WhatNuvokCannotHoldIsNamed) {
    const auto target = make_target(GetParam(), folder, "extras_named");
    const SiteProfile profile = sample_profile(site, *target);
    // CONCAT appends to the model's fieldset, so the fields it had stay. The value of notes is a
    // path to a file rather than the text itself. The tag HotLine differs from the sample's
    // hotline in case alone, and both come to the label mytag_hotline.
    site.run(
        "ALTER TABLE dede_addoncase ADD COLUMN notes varchar(100) NOT NULL DEFAULT '', "
        "ADD COLUMN area char(20) NOT NULL DEFAULT '0';"
        "UPDATE dede_addoncase SET notes = '/data/textdata/1/12-0123456789abcdef.txt' WHERE aid = 12;"
        "UPDATE dede_channeltype SET fieldset = CONCAT(fieldset, "
        "'<field:notes itemname=\"备注\" autofield=\"1\" type=\"textdata\" default=\"\"></field:notes>', "
        "'<field:area itemname=\"地区\" autofield=\"1\" type=\"area\" default=\"\"></field:area>') WHERE id "
        "= 17;"
        "INSERT INTO dede_mytag (aid, typeid, tagname, normbody) VALUES (2, 3, 'HotLine', "
        "'<p>栏目3专用</p>');"
        // NuvokCMS already has a label of that name, of its own.
        "INSERT INTO dede_myad (aid, typeid, tagname, normbody) VALUES (2, 0, 'qq', '<p>QQ</p>')");
    // The site's own field of the cases' model: it takes their values and stays its own.
    target->run("ALTER TABLE zq_content_ext ADD COLUMN ext_client varchar(200) NULL");
    // A field is a definition here and a column in zq_content_ext, so both are planted. Its
    // description, 客户名称, differs from the 客户 a run writes, which tells at the end whose definition
    // was kept.
    target->run(
        "INSERT INTO zq_extfield (mcode, name, type, value, description, sorting) VALUES "
        "('2', 'ext_client', '1', '', '客户名称', 10)");
    target->run(
        "INSERT INTO zq_label (name, value, type, description, create_user, update_user, create_time, "
        "update_time) VALUES ('myad_qq', '本站自己的', '1', '', 'admin', 'admin', '2024-01-01 00:00:00', "
        "'2024-01-01 00:00:00')");
    const RunResult result = run(profile, true);
    EXPECT_EQ(result.outcome, RunOutcome::completed) << result.message;
    const std::string named = problems(result);
    EXPECT_NE(named.find("fields 字段area（地区）的类型area在NuvokCMS中没有对应的类型"), std::string::npos)
        << named;
    EXPECT_NE(named.find("field-values 字段notes（备注）：织梦把此字段的内容存在文件/data/textdata/1/"
                         "12-0123456789abcdef.txt中"),
              std::string::npos)
        << named;
    EXPECT_NE(named.find("labels 与ID为1的同名标记只能写成一个标签「mytag_hotline」"), std::string::npos)
        << named;
    EXPECT_NE(named.find("ad-labels NUVOKCMS中已有同名标签「myad_qq」"), std::string::npos) << named;
    EXPECT_EQ(target->value("SELECT value FROM zq_label WHERE name = 'myad_qq'"), "本站自己的");
    // Item 13 has no such value: its row stands.
    EXPECT_EQ(target->value("SELECT ext_client FROM zq_content_ext WHERE contentid = 13"),
              "Joe&#039;s 连锁店");
    // The notes value that could not be taken keeps the whole row of item 12 out, its client and
    // grade too.
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_ext WHERE contentid = 12"), "0");
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_extfield WHERE name = 'ext_client'"), "1");

    ExecutionLog log;
    const auto undone = site_migration::rollback_migration({profile, false, false}, log);
    EXPECT_TRUE(undone.emptied()) << undone.message;
    // The run's fields of this model are gone and the one planted above stands. The value rows go
    // as well, even those written into the site's own column.
    EXPECT_EQ(target->rows("SELECT mcode, name, description FROM zq_extfield WHERE mcode = '2'"),
              (Rows{{"2", "ext_client", "客户名称"}}));
    EXPECT_EQ(target->value("SELECT count(*) FROM zq_content_ext"), "0");
    EXPECT_EQ(target->value("SELECT value FROM zq_label WHERE name = 'myad_qq'"), "本站自己的");
}

INSTANTIATE_TEST_SUITE_P(BothTargets, SiteExtrasTest,
                         ::testing::Values(TargetKind::sqlite, TargetKind::mysql), [](const auto& info) {
                             return info.param == TargetKind::sqlite ? "sqlite" : "mysql";
                         });

}  // namespace
}  // namespace dede::testing
