// Row building shared by both targets: values, pairing and URL patterns.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/text.h"
#include "source/batched_query.h"
#include "source/staging_layouts.h"
#include "target_rows/category_rows.h"
#include "target_rows/content_row_planner.h"
#include "target_rows/content_rows.h"
#include "target_rows/link_tag_rows.h"
#include "target_rows/map_entry.h"
#include "target_rows/url_pattern.h"

namespace dede {
namespace {

// Takes the first column of that name. The marker tells a column that is not written from one
// written empty, and at() throws if the row has fewer values than columns.
std::string value_of(const InsertRow& row, std::string_view column) {
    for (std::size_t i = 0; i < row.columns.size(); ++i)
        if (row.columns[i] == column) return row.values.at(i);
    return "<absent>";
}

TEST(ModelCode, FollowsChannelTypeAndCoverPages) {
    struct Case {
        const char* page_kind;
        const char* channel_type;
        const char* model;
    };
    // Page kind "1" gives model 1 whatever the channel type. Otherwise a type up to 2 gives the
    // type plus one, so 2 gives 3 and -5 gives -4, while the larger types here give 2. Text
    // without a number counts as 0 and gives 1. Page kind is compared as text: "01" is not a cover
    // page. The largest 32-bit value shows that one is not added blindly, which would overflow an
    // int.
    const Case cases[] = {
        {"1", "1", "1"},          {"1", "6", "1"}, {"0", "1", "2"},  {"0", "2", "3"},  {"0", "3", "2"},
        {"0", "6", "2"},          {"0", "0", "1"}, {"0", "", "1"},   {"0", "x", "1"},  {"0", "-1", "0"},
        {"0", "-5", "-4"},        {"", "2", "3"},  {"01", "2", "3"}, {"0", "２", "3"},  // full-width digit
        {"0", "2147483647", "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(category_model_code(c.channel_type, c.page_kind), c.model)
            << "page kind " << c.page_kind << ", channel type " << c.channel_type;
    }
}

StagingList category_list() { return StagingList(category_list_columns()); }

// The cells stand in the order of the list's columns, and the row must have been added before. The
// name is quote-doubled while the SEO title has a plain apostrophe, so a test can see which of
// them is undone. The fourth cell, the channel type, is "1".
void fill_category(StagingList& list, std::size_t row, std::string_view page_kind) {
    const std::vector<std::string> cells{
        "7",         "0",          "公司''s 新闻", "1",       std::string(page_kind),
        "news",      "SEO's 标题", "k1,k2",        "desc\\n", "index_cover.html",
        "list.html", "show.html",  "50",           "副名",    "/pic.png"};
    for (std::size_t c = 0; c < cells.size(); ++c) list.set_cell(row, c, cells[c]);
}

// Names and values are compared as whole lists because they belong together by position: one
// column moved without its value would shift the data of those after it. The "2" for mcode comes
// from channel type 1 with page kind 0.
TEST(CategoryRow, WritesEveryColumnInOrder) {
    StagingList list = category_list();
    fill_category(list, list.add_row(), "0");
    const InsertRow row = category_row(list, 0, "cn", "2022-10-25 14:03:09");
    EXPECT_EQ(row.table, "zq_content_sort");
    const std::vector<std::string> columns(row.columns.begin(), row.columns.end());
    EXPECT_EQ(columns, (std::vector<std::string>{
                           "acode",       "mcode",       "pcode",       "scode",    "name",    "listtpl",
                           "contenttpl",  "status",      "outlink",     "subname",  "ico",     "pic",
                           "title",       "keywords",    "description", "filename", "sorting", "create_user",
                           "update_user", "create_time", "update_time"}));
    // The name came quote-doubled from the list; the SEO title as read.
    EXPECT_EQ(row.values, (std::vector<std::string>{"cn",
                                                    "2",
                                                    "0",
                                                    "7",
                                                    "公司's 新闻",
                                                    "list.html",
                                                    "show.html",
                                                    "1",
                                                    "",
                                                    "副名",
                                                    "",
                                                    "/pic.png",
                                                    "SEO's 标题",
                                                    "k1,k2",
                                                    "desc\\n",
                                                    "news",
                                                    "50",
                                                    "admin",
                                                    "admin",
                                                    "2022-10-25 14:03:09",
                                                    "2022-10-25 14:03:09"}));
    // The log names the category by its source id, the same value that goes into scode.
    EXPECT_EQ(category_log_id(list, 0), "7");
}

// With page kind 1 the content template is the cover page "index_cover.html" instead of
// "show.html", and the list template is empty although the source row names one.
TEST(CategoryRow, CoverPageUsesItsCoverTemplate) {
    StagingList list = category_list();
    fill_category(list, list.add_row(), "1");
    const InsertRow row = category_row(list, 0, "cn", "t");
    EXPECT_EQ(value_of(row, "mcode"), "1");
    EXPECT_EQ(value_of(row, "listtpl"), "");
    EXPECT_EQ(value_of(row, "contenttpl"), "index_cover.html");
}

// The fixed hashes pin the algorithm, since a changed result would no longer match stored
// fingerprints. No values at all give the FNV-1a start value. The closing 0 byte keeps {"a", "bc"}
// apart from {"ab", "c"}, which hold the same letters.
TEST(Fingerprint, KeepsItsValuesAndManyRowsAtOnceGiveEachRowsOwn) {
    // FNV-1a as maps already hold it: every value closed by a 0 byte.
    EXPECT_EQ(fingerprint_of(std::vector<std::string_view>{}), "cbf29ce484222325");
    EXPECT_EQ(fingerprint_of(std::vector<std::string_view>{"a", "bc"}), "401801fc84f3ca79");
    EXPECT_EQ(fingerprint_of(std::vector<std::string_view>{"正文", "It's"}), "55300f1ee8c4e2c3");
    // Rows of unequal lengths, empty cells, text moved between cells, and
    // counts on either side of a group of rows taken together.
    const std::vector<std::vector<std::string>> rows{
        {"1", "<p>long body text</p>", "x"}, {"2", "", "x"},   {"3", "<p>long body", " text</p>x"},
        {"4", "<p>long body text</p>", ""},  {"", "", ""},     {"6", "正文 It's", "y"},
        {"7", "<p>long body text</p>", "x"}, {"8", "b", "zz"}, {"9", std::string(5000, 'q'), "x"}};
    // Takes the first 0, 1, and so on up to all 9 rows, so that full groups, left-over rows and an
    // empty list are each covered without the test knowing the group size.
    for (std::size_t count = 0; count <= rows.size(); ++count) {
        StagingList list({{"a", 10}, {"b", 10}, {"c", 10}});
        for (std::size_t row = 0; row < count; ++row) {
            list.add_row();
            for (std::size_t column = 0; column < 3; ++column) list.set_cell(row, column, rows[row][column]);
        }
        // Runs once with no column left out and once without the last one. The one-row function
        // serves as the reference for the batch function.
        for (const std::optional<std::size_t> ignored :
             {std::optional<std::size_t>{}, std::optional<std::size_t>{2}}) {
            const std::vector<std::string> together = fingerprints(list, ignored);
            // Stops the test on a wrong size, before the loop below indexes past the end of the
            // result.
            ASSERT_EQ(together.size(), count);
            for (std::size_t row = 0; row < count; ++row)
                EXPECT_EQ(together[row], fingerprint(list, row, ignored)) << count << " rows, row " << row;
        }
    }
}

// Pairs are taken from left to right and a quote already produced is not paired again: four quotes
// give two, not one.
TEST(QuoteDoubling, IsUndoneExactly) {
    EXPECT_EQ(undo_quote_doubling(""), "");
    EXPECT_EQ(undo_quote_doubling("it''s"), "it's");
    EXPECT_EQ(undo_quote_doubling("''''"), "''");
    EXPECT_EQ(undo_quote_doubling("'''"), "''");  // a stray quote stays
    // Holds runs of one, two and three quotes and a quote after a backslash. Doubling makes the
    // runs 2, 4 and 6 long and undoing halves them again; the backslash does not act as an escape.
    const std::string raw = "a'b''c'''\\'";
    EXPECT_EQ(undo_quote_doubling(double_single_quotes(raw)), raw);
}

// A comma ends a member, so a trailing one opens no further member: "5,9," has two and "," has one
// empty. Empty members between commas are kept because the pairing of ids with codes goes by
// position; dropping one would shift those behind it.
TEST(IdList, SplitsAtEveryCommaWithoutTrimming) {
    using List = std::vector<std::string>;
    EXPECT_EQ(split_id_list(""), List{});
    EXPECT_EQ(split_id_list("5"), List{"5"});
    EXPECT_EQ(split_id_list("5,9,"), (List{"5", "9"}));
    EXPECT_EQ(split_id_list("5, 9,,3"), (List{"5", " 9", "", "3"}));
    EXPECT_EQ(split_id_list(","), List{""});
}

// The pairing keeps state from row to row, so next_row() has to be called in row order and code()
// read after it. Here "5" gives 12 and "9" gives 13; "4" is in neither position and leaves 13
// standing until "5" comes again.
TEST(CategoryPairing, PairsByPositionAndCarriesTheLastCode) {
    CategoryPairing pairing("5,9", "12,13");
    const std::pair<const char*, const char*> rows[] = {
        {"5", "12"}, {"9", "13"},  {"4", "13"},  // not listed: keeps the last code
        {"5", "12"}, {" 5", "12"},               // no trimming: " 5" is not listed
    };
    for (const auto& [dede_id, code] : rows) {
        pairing.next_row(dede_id);
        ASSERT_TRUE(pairing.code()) << dede_id;
        EXPECT_EQ(*pairing.code(), code) << dede_id;
    }
}

// Before the first match the code is an empty string, which differs from no code at all. When an
// id is listed twice its last position counts, so "5,5" against "12,13" gives 13.
TEST(CategoryPairing, StartsEmptyAndLaterMembersWin) {
    CategoryPairing none("", "12");
    none.next_row("5");
    EXPECT_EQ(none.code(), std::optional<std::string>(""));

    CategoryPairing twice("5,5", "12,13");
    twice.next_row("5");
    EXPECT_EQ(twice.code(), std::optional<std::string>("13"));
}

// "7" is the third id but there are only two codes. That row gets no code, and unpaired_id() tells
// which id caused it. The missing code carries over to the unlisted "4" just as a real one would,
// until "9" finds its partner 13.
TEST(CategoryPairing, MemberWithoutPartnerGivesNoCode) {
    CategoryPairing pairing("5,9,7", "12,13");
    pairing.next_row("5");
    pairing.next_row("7");
    EXPECT_FALSE(pairing.code());
    EXPECT_EQ(pairing.unpaired_id(), "7");
    pairing.next_row("4");  // follows the unpaired row
    EXPECT_FALSE(pairing.code());
    pairing.next_row("9");
    EXPECT_EQ(pairing.code(), std::optional<std::string>("13"));
}

// Builds a list of one row from pairs of column index and text, so a test names only the cells it
// is about.
StagingList content_list_with(std::vector<std::pair<std::size_t, std::string>> cells) {
    StagingList list(content_list_columns());
    const std::size_t row = list.add_row();
    for (auto& [column, text] : cells) list.set_cell(row, column, text);
    return list;
}

TEST(ContentRow, VisitsComeFromTheClickCountOrAreOne) {
    // A count that reads as zero becomes 1, and so does text that is no number, including the
    // full-width zero. Other numbers pass through, even the negative -3.
    const std::pair<const char*, const char*> cases[] = {{"57", "57"}, {"0", "1"},   {"", "1"},
                                                         {"abc", "1"}, {"-3", "-3"}, {"０", "1"}};
    for (const auto& [clicks, visits] : cases) {
        const StagingList list = content_list_with({{content_col::kClicks, clicks}});
        EXPECT_EQ(value_of(content_row(list, 0, {}), "visits"), visits) << clicks;
    }
}

TEST(ContentRow, IdAndTimesFollowTheCheckBoxes) {
    const StagingList list = content_list_with({{content_col::kItemId, "88"},
                                                {content_col::kTime, "2020-01-02 03:04:05"},
                                                {content_col::kUpdateTime, "2021-06-07 08:09:10"}});
    ContentRowSettings settings{"cn", "12", false, false, "NOW-C", "NOW-P"};
    InsertRow row = content_row(list, 0, settings);
    EXPECT_EQ(row.columns.size(), 31u);
    EXPECT_EQ(value_of(row, "id"), "<absent>");
    EXPECT_EQ(value_of(row, "create_time"), "NOW-C");
    EXPECT_EQ(value_of(row, "date"), "NOW-P");
    EXPECT_EQ(value_of(row, "update_time"), "NOW-P");

    settings.keep_id = settings.keep_times = true;
    row = content_row(list, 0, settings);
    EXPECT_EQ(row.columns.front(), "id");
    EXPECT_EQ(row.values.front(), "88");
    EXPECT_EQ(value_of(row, "create_time"), "2020-01-02 03:04:05");
    EXPECT_EQ(value_of(row, "date"), "2021-06-07 08:09:10");
    EXPECT_EQ(value_of(row, "update_time"), "2021-06-07 08:09:10");
    EXPECT_EQ(value_of(row, "scode"), "12");
}

// The one plan of the two import buttons and the whole-site run.
TEST(ContentRowPlanner, PlansEachRowWithItsCodeOrLeavesItWithItsLine) {
    StagingList list(content_list_columns());
    for (const char* category : {"5", "7", "4"}) {
        const std::size_t row = list.add_row();
        list.set_cell(row, content_col::kCategoryId, category);
        list.set_cell(row, content_col::kItemId, std::string("10") + category);
    }
    ContentRowPlanner planner("5,7", "12", {"cn", true, false});
    planner.next_row(list, 0);
    const PlannedRow paired = planner.plan(list, 0);
    ASSERT_TRUE(std::holds_alternative<InsertRow>(paired.statement));
    const InsertRow& row = std::get<InsertRow>(paired.statement);
    EXPECT_EQ(paired.log_id, "105");
    EXPECT_EQ(row.values.front(), "105");
    EXPECT_EQ(value_of(row, "scode"), "12");
    EXPECT_EQ(value_of(row, "acode"), "cn");
    EXPECT_EQ(value_of(row, "create_time").size(), 19u);  // the import's own time

    // 7 has no partner code, and 4 (not listed) follows it.
    for (std::size_t at : {1u, 2u}) {
        planner.next_row(list, at);
        EXPECT_FALSE(planner.category_code());
        EXPECT_FALSE(planner.insert(list, at));
        const PlannedRow left = planner.plan(list, at);
        ASSERT_TRUE(std::holds_alternative<SkippedRow>(left.statement));
        EXPECT_EQ(std::get<SkippedRow>(left.statement).log_line,
                  unpaired_category_log_line("7", list.cell(at, content_col::kItemId)));
    }
}

// The list row carries an id, a file name and 99 clicks to show that a single page takes none of
// them: no id is written, the file name is empty and visits is a fixed 26. The category id becomes
// scode, and the time argument fills all three time columns.
TEST(SinglePageRow, DiffersFromContentWhereItShould) {
    const StagingList list = content_list_with({{content_col::kCategoryId, "3"},
                                                {content_col::kTitle, "关于''我们"},
                                                {content_col::kItemId, "3"},
                                                {content_col::kFilename, "ignored"},
                                                {content_col::kClicks, "99"}});
    const InsertRow row = single_page_row(list, 0, "cn", "2022-10-25 14:03:09");
    EXPECT_EQ(value_of(row, "id"), "<absent>");
    EXPECT_EQ(value_of(row, "scode"), "3");
    EXPECT_EQ(value_of(row, "title"), "关于'我们");
    EXPECT_EQ(value_of(row, "filename"), "");
    EXPECT_EQ(value_of(row, "visits"), "26");
    for (const char* column : {"date", "create_time", "update_time"})
        EXPECT_EQ(value_of(row, column), "2022-10-25 14:03:09") << column;
}

// An apostrophe in every text column: columns 1 to 4 come doubled from the
// queries and are undone; every other column is taken as it stands.
TEST(ContentAndSinglePageRows, UndoDoublingOnlyInColumnsOneToFour) {
    using namespace content_col;
    // The digit in each text is the number of its source column, so a failed check shows at once
    // which cell was read.
    const StagingList list = content_list_with({{kTitle, "t''1"},
                                                {kBody, "b''2"},
                                                {kKeywords, "k''3"},
                                                {kDescription, "d''4"},
                                                {kPictures, "p''5"},
                                                {kThumbnail, "i''6"},
                                                {kDownload, "e''10"},
                                                {kFilename, "f''12"},
                                                {kSubtitle, "s''13"}});
    // Columns for which both row builders must give the same text. The first four lose a quote;
    // pics and ico keep both.
    const std::vector<std::pair<const char*, const char*>> both = {
        {"title", "t'1"},       {"content", "b'2"}, {"keywords", "k'3"},
        {"description", "d'4"}, {"pics", "p''5"},   {"ico", "i''6"}};
    const InsertRow content = content_row(list, 0, {});
    const InsertRow page = single_page_row(list, 0, "cn", "2022-10-25 14:03:09");
    for (const auto& [column, value] : both) {
        EXPECT_EQ(value_of(content, column), value) << column;
        EXPECT_EQ(value_of(page, column), value) << column;
    }
    // Checked on the content row alone; a single page writes an empty file name whatever the list
    // holds.
    EXPECT_EQ(value_of(content, "enclosure"), "e''10");
    EXPECT_EQ(value_of(content, "filename"), "f''12");
    EXPECT_EQ(value_of(content, "subtitle"), "s''13");
}

// The name is taken as it stands, so its doubled quotes are real text, and undoing them would
// damage it. The address in the second cell was doubled by the query and is halved back.
TEST(LinkAndTagRows, UndoDoublingOnlyWhereTheListDoubled) {
    StagingList links(link_list_columns());
    links.add_row();
    links.set_cell(0, 0, "Tom's ''site''");
    links.set_cell(0, 1, "http://a/?q=''x''");
    const InsertRow link = link_row(links, 0, "T");
    EXPECT_EQ(value_of(link, "acode"), "cn");
    EXPECT_EQ(value_of(link, "name"), "Tom's ''site''");
    EXPECT_EQ(value_of(link, "link"), "http://a/?q='x'");
}

TEST(LinkAndTagRows, EachTagRowSetsEveryTagOfItsItemListedSoFar) {
    struct Case {
        const char* id;
        const char* tag;  // quote-doubled, as listed
        std::int64_t expected_id;
        const char* expected_tags;
    };
    // The updates for 42 grow from "a" to "a,rock'n'roll". "042" is the same item because ids
    // compare as numbers, and its empty tag adds just a comma, which is why the next update holds
    // two commas in a row. The rows of item 7 in between gather their own list, so tags of one
    // item need not be adjacent.
    const Case cases[] = {{"42", "a", 42, "a"},
                          {"7", "x", 7, "x"},
                          {"42", "rock''n''roll", 42, "a,rock'n'roll"},
                          {"042", "", 42, "a,rock'n'roll,"},  // the same item; an empty tag keeps its place
                          {"42", "标签", 42, "a,rock'n'roll,,标签"},
                          {"7", "y", 7, "x,y"}};
    StagingList tags(tag_list_columns());
    // The list is complete before the first update is asked for, so the expected values also show
    // that next() does not look ahead to later rows.
    for (const Case& c : cases) {
        const std::size_t row = tags.add_row();
        tags.set_cell(row, 0, c.id);
        tags.set_cell(row, 1, c.tag);
    }
    // One object has to see the rows in order, since it remembers the tags gathered for each item.
    // An update writes the whole list so far, so a later one replaces an earlier one without
    // losing its tags.
    TagUpdates updates;
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const UpdateRow tag = updates.next(tags, row);
        EXPECT_EQ(tag.id, cases[row].expected_id) << row;
        EXPECT_EQ(tag.value, cases[row].expected_tags) << row;
        // The log line repeats the id as the list has it: the fourth row says "042" although its
        // update goes to id 42.
        EXPECT_EQ(tag.no_match_log_line, std::string("更新1条tags失败，NUVOKCMS中没有ID为") + cases[row].id +
                                             "的内容，请先勾选“使用原文章ID”导入文章。执行时间：")
            << row;
    }
}

TEST(Statements, RenderAsLiteralsForATextTarget) {
    StagingList links(link_list_columns());
    links.add_row();
    links.set_cell(0, 0, "it's");
    // Rows hold plain text; quoting is left to the function passed in, so one row can serve
    // targets that quote differently. This one turns it's into 'it''s'.
    const auto literal = [](std::string_view v) { return "'" + double_single_quotes(v) + "'"; };
    EXPECT_EQ(insert_statement(link_row(links, 0, "T"), literal),
              "insert into zq_link (acode,gid,name,link,logo,sorting,create_user,update_user,create_time,"
              "update_time) values ('cn','1','it''s','','','255','admin','admin','T','T')");
    // A single-column update prints its numeric id bare, while the rewrite below passes its id
    // through the literal function and gets '9'.
    EXPECT_EQ(update_statement(UpdateRow{"zq_content", "tags", "a'b", 7}, literal),
              "update zq_content set tags='a''b' where id=7");
    // A row rewritten in place keeps its creation.
    EXPECT_EQ(update_statement(rewrite_row(link_row(links, 0, "T"), 9), literal),
              "update zq_link set acode='cn',gid='1',name='it''s',link='',logo='',sorting='255',"
              "update_user='admin',update_time='T' where id='9'");
}

TEST(Statements, ARewriteLeavesIdTagsAndCreationAsTheyAre) {
    StagingList list(content_list_columns());
    list.add_row();
    const ContentRowSettings settings{"cn", "12", true, true, "", ""};
    const RewriteRow rewrite = rewrite_row(content_row(list, 0, settings), 5);
    EXPECT_EQ(rewrite.id, 5);
    EXPECT_EQ(rewrite.columns.size(), rewrite.values.size());
    for (std::string_view kept : {"id", "tags", "create_user", "create_time"})
        EXPECT_EQ(std::count(rewrite.columns.begin(), rewrite.columns.end(), kept), 0) << kept;
    EXPECT_EQ(rewrite.columns.size(), 28u);  // of the 32 columns
}

TEST(DetailUrl, ExpandsTokensOnce) {
    struct Case {
        const char* pattern;
        const char* time;
        const char* name;
        const char* url;
    };
    // The tokens are 年, 月, 日 and "id", replaced wherever they occur, so "video" with name 5
    // becomes "v5eo". Month and day get two digits, the year no padding: 0987 gives 987. A time
    // that cannot be read, or a day that does not exist such as 30 February, gives year 100, month
    // 01 and day 01 as a whole, with no valid part kept. The time of day may be missing.
    const Case cases[] = {
        {"年/月日/id", "2022-03-07 09:15:00", "123", "2022/0307/123"},
        {"年/月日/id", "2022-03-07 09:15:00", "about", "2022/0307/about"},
        {"html/id.html", "2022-03-07 09:15:00", "5", "html/5.html"},
        {"video/id", "2022-03-07 09:15:00", "5", "v5eo/5"},
        {"年/月日/id", "not a time", "9", "100/0101/9"},
        {"年/月日/id", "", "9", "100/0101/9"},
        {"年/月日/id", "2022-02-30 00:00:00", "9", "100/0101/9"},
        {"年/月日/id", "2024-02-29", "9", "2024/0229/9"},
        {"年/月日/id", "2022-3-7 9:05:00", "9", "2022/0307/9"},
        {"年年-日", "0987-12-31 23:59:59", "9", "987987-31"},
        {"id", "2022-03-07 09:15:00", "年id月", "年id月"},  // inserted text is not scanned again
        {"a/b", "2022-03-07 09:15:00", "9", "a/b"},
        {"", "2022-03-07 09:15:00", "9", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand_detail_url(c.pattern, c.time, c.name), c.url) << c.pattern << " | " << c.time;
}

// The file name replaces the id in the address only if the flag is set and the cell is not empty.
// The same row is checked before and after its file name is filled in, then with the flag off. The
// update is addressed by the id in each case.
TEST(DetailUrl, UpdateNamesTheFileNameOrTheId) {
    StagingList list(content_list_columns());
    list.add_row();
    list.set_cell(0, url_col::kCreateTime, "2022-03-07 09:15:00");
    list.set_cell(0, url_col::kId, "123");
    EXPECT_EQ(detail_url_update(list, 0, "年/月日/id", true).value, "2022/0307/123");
    list.set_cell(0, url_col::kFilename, "about");
    const UpdateRow kept = detail_url_update(list, 0, "年/月日/id", true);
    EXPECT_EQ(kept.value, "2022/0307/about");
    EXPECT_EQ(kept.id, 123);
    EXPECT_EQ(detail_url_update(list, 0, "年/月日/id", false).value, "2022/0307/123");
}

TEST(UrlListing, BatchesAndCodes) {
    // The count is the argument divided by 1000, rounded down, plus one: 999 gives 1, 1000 gives 2
    // and 2500 gives 3. Zero still gives one batch.
    EXPECT_EQ(batch_count(0), 1);
    EXPECT_EQ(batch_count(999), 1);
    EXPECT_EQ(batch_count(1000), 2);
    EXPECT_EQ(batch_count(2500), 3);
    const auto quoted = [](std::string_view code) { return "'" + std::string(code) + "'"; };
    const std::vector<std::string> codes{"1", "2"};
    // Batch n covers the ids from (n - 1) * 1000 + 1 to n * 1000, so batch 3 runs from 2001 to
    // 3000. Batches are numbered from 1, and neighbouring ones neither overlap nor leave a gap.
    EXPECT_EQ(url_batch_statement(codes, 1, quoted),
              "SELECT * From `zq_content` WHERE scode in ('1','2')  and id between 1 and 1000");
    EXPECT_EQ(url_batch_statement(codes, 3, quoted),
              "SELECT * From `zq_content` WHERE scode in ('1','2')  and id between 2001 and 3000");
    using List = std::vector<std::string>;
    // Unlike split_id_list, this trims spaces and surrounding single quotes and drops empty
    // members. These codes are used as a set in the statement, so no position has to be kept.
    EXPECT_EQ(url_category_codes("1, 2 ,'3',,"), (List{"1", "2", "3"}));
    // Only commas separate codes. Other text stays together as one code and reaches the statement
    // through the quoting function as a single literal.
    EXPECT_EQ(url_category_codes("1) or (1=1"), (List{"1) or (1=1"}));
}

}  // namespace
}  // namespace dede
