// What DedeCMS knew about an item or a category, as the rows of both
// targets carry it: flags, order, second categories, jump addresses,
// captions, author and source, downloads, external-link categories.

#include <gtest/gtest.h>

#include "source/staging_layouts.h"
#include "target_rows/category_rows.h"
#include "target_rows/content_rows.h"

namespace dede {
namespace {

std::string value_of(const InsertRow& row, std::string_view column) {
    for (std::size_t i = 0; i < row.columns.size(); ++i)
        if (row.columns[i] == column) return row.values.at(i);
    return "<absent>";
}

InsertRow item(std::vector<std::pair<std::size_t, std::string>> cells, ContentRowSettings settings = {}) {
    StagingList list(content_list_columns());
    list.add_row();
    for (auto& [column, text] : cells) list.set_cell(0, column, text);
    return content_row(list, 0, settings);
}

TEST(DedeFacts, FlagsAndTheTopGoToTheirColumns) {
    using namespace content_col;
    const struct {
        const char* flags;
        const char* on_top;
        const char* istop;
        const char* isrecommend;
        const char* isheadline;
    } cases[] = {
        {"", "0", "0", "0", "0"},
        {"c,p", "0", "0", "1", "0"},
        {"h", "1", "1", "0", "1"},
        {"c,h,p,b", "0", "0", "1", "1"},
        {"a,s,f", "", "0", "0", "0"},
        {"ch", "0", "0", "0", "0"},  // no such letter: the set's letters stand apart
    };
    for (const auto& c : cases) {
        const InsertRow row = item({{kFlags, c.flags}, {kOnTop, c.on_top}});
        EXPECT_EQ(value_of(row, "istop"), c.istop) << c.flags;
        EXPECT_EQ(value_of(row, "isrecommend"), c.isrecommend) << c.flags;
        EXPECT_EQ(value_of(row, "isheadline"), c.isheadline) << c.flags;
    }
}

TEST(DedeFacts, AJumpItemLinksToItsAddressAndOnlyIt) {
    using namespace content_col;
    EXPECT_EQ(value_of(item({{kFlags, "p,j"}, {kRedirect, "http://a.example/x"}}), "outlink"),
              "http://a.example/x");
    // The address alone, without the flag, is not where DedeCMS sent visitors.
    EXPECT_EQ(value_of(item({{kFlags, "p"}, {kRedirect, "http://a.example/x"}}), "outlink"), "");
}

TEST(DedeFacts, TheFirstMigratedSecondCategoryIsTheSubcode) {
    using namespace content_col;
    ContentRowSettings settings;
    settings.second_category = paired_code("3,5,7", "13,15");
    const struct {
        const char* typeid2;
        const char* subscode;
    } cases[] = {{"0", ""}, {"", ""}, {"5", "15"}, {"9,7,3", "13"}, {"9", ""}, {"0,5", "15"}};
    for (const auto& c : cases)
        EXPECT_EQ(value_of(item({{kSecondCategories, c.typeid2}}, settings), "subscode"), c.subscode)
            << c.typeid2;
    EXPECT_EQ(value_of(item({{kSecondCategories, "5"}}), "subscode"), "");  // no pairing given
}

TEST(DedeFacts, CaptionsAuthorAndSource) {
    using namespace content_col;
    const std::vector<std::pair<std::size_t, std::string>> cells{
        {kPictures, "/a.jpg,/b.jpg"}, {kCaptions, "日出，湖边,"}, {kWriter, "编辑"}, {kSource, ""}};
    const InsertRow fixed = item(cells);
    EXPECT_EQ(value_of(fixed, "picstitle"), "日出，湖边,");
    EXPECT_EQ(value_of(fixed, "author"), "admin");
    EXPECT_EQ(value_of(fixed, "source"), "本站");
    ContentRowSettings own;
    own.dede_author_source = true;
    const InsertRow dede = item(cells, own);
    EXPECT_EQ(value_of(dede, "author"), "编辑");
    EXPECT_EQ(value_of(dede, "source"), "");  // empty stays empty
}

TEST(DedeFacts, TheFirstDownloadIsTheEnclosureAndTheOthersFollowTheIntroduction) {
    using namespace content_col;
    const InsertRow two =
        item({{kBody, "<p>工具</p>"},
              {kDownload, "/uploads/soft/a.zip\r\nhttp://dl.example.com/a.zip?x=1&y=2\r\n"}});
    EXPECT_EQ(value_of(two, "enclosure"), "/uploads/soft/a.zip");
    EXPECT_EQ(value_of(two, "content"),
              "<p>工具</p>\n<ul class=\"downloads\"><li><a href=\"http://dl.example.com/a.zip?x=1&amp;y=2\">"
              "http://dl.example.com/a.zip?x=1&amp;y=2</a></li></ul>");
    const InsertRow one = item({{kBody, "<p>驱动</p>"}, {kDownload, "http://dl.example.com/d.exe\r\n"}});
    EXPECT_EQ(value_of(one, "enclosure"), "http://dl.example.com/d.exe");
    EXPECT_EQ(value_of(one, "content"), "<p>驱动</p>");
}

TEST(DedeFacts, AnExternalLinkCategoryLinksOutAndHasNoFileName) {
    StagingList list(category_list_columns());
    for (const char* page_kind : {"2", "0"}) {
        const std::size_t row = list.add_row();
        list.set_cell(row, 0, "10");
        list.set_cell(row, 4, page_kind);
        list.set_cell(row, 5, "http://bbs.example.com/");
    }
    const InsertRow outside = category_row(list, 0, "cn", "t");
    EXPECT_EQ(value_of(outside, "outlink"), "http://bbs.example.com/");
    EXPECT_EQ(value_of(outside, "filename"), "");
    EXPECT_EQ(value_of(category_row(list, 1, "cn", "t"), "outlink"), "");
}

}  // namespace
}  // namespace dede
