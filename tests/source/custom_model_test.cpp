// "查自定义模型": channel 17 with its addon table dede_addoncase.

#include "source/source_db_test.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"

namespace dede::testing {
namespace {

// Each test fills the form's boxes, runs query_custom_model and then reads the staged content
// list, the messages and the button captions back from the form. The constructor supplies a
// working request: channel 17, category ids "6,", the addon table, and the append box 选择框4
// unticked so that a second query replaces the first one's rows. Tests override single boxes on
// top of that, and one builds a new form for each case. Three groups of boxes map an addon field
// to a position in the row. The last tests separate a query that fails on the server from input
// that is turned away before connecting.
struct CustomModelTest : TrickySiteTest {
    CustomModelTest() {
        form.texts["编辑框27"] = "17";
        form.texts["编辑框23"] = "6,";
        form.texts["编辑框25"] = "dede_addoncase";
        form.checks["选择框4"] = false;
    }
};

// With the mapping boxes left as the form starts, no addon value shows up in the row, so this is
// the baseline the mapping tests build on.
TEST_F(CustomModelTest, DefaultBoxesMapNothing) {
    query_custom_model(form);
    EXPECT_EQ(content().rows(), (std::vector<StagingList::Row>{{"6",
                                                                "案例一",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "/uploads/8.jpg",
                                                                "2022-10-25 09:06:40",
                                                                "8",
                                                                "2022-10-25 11:53:20",
                                                                "",
                                                                "3",
                                                                "",
                                                                "",
                                                                "",
                                                                "0",
                                                                "0",
                                                                "",
                                                                "",
                                                                "",
                                                                ""}}));
    EXPECT_EQ(form.messages, std::vector<std::string>{"成功查出1条数据"});
    // The history records the caption change while the button is disabled and the one that
    // restores it; the restored caption is 查询自定义模型.
    EXPECT_EQ(form.button_history, (std::vector<std::string>{"查询中…… (disabled)", "查询自定义模型"}));
}

// Positions count from 1 and columns from 0, so position "3" lands in column 2. A row has 21
// cells, which makes "22" the first position past the end; it is ignored just like "0", "-3" and
// an empty box.
TEST_F(CustomModelTest, MappingsLandOnTheirColumns) {
    struct Case {
        const char* field;
        const char* target;
        const char* position;
        std::size_t column;  // kNone: the row keeps its fixed cells
        const char* value;
    };
    // Must stay outside the 21 columns, since it is compared with real column numbers below.
    constexpr std::size_t kNone = 99;
    // Apostrophes are doubled in columns 1 and 2 but not in column 12. The last case shows that an
    // unknown field name leaves an empty cell and the query still succeeds.
    for (const Case& c : {Case{"story", "body", "3", 2, "<p>案例''正文</p>"},
                          Case{"client", "", "2", 1, "ACME''s"},  // replaces the title
                          Case{"gallery", "pics", "6", 5, "/uploads/g1.jpg,/uploads/g2.jpg"},
                          Case{"client", "", "13", 12, "ACME's"},  // not a quote-doubled column
                          Case{"client", "", "0", kNone, ""}, Case{"client", "", "22", kNone, ""},
                          Case{"client", "", "", kNone, ""}, Case{"client", "", "-3", kNone, ""},
                          Case{"nosuchfield", "", "3", 2, ""}}) {
        form.texts["编辑框26"] = c.field;
        form.texts["编辑框3"] = c.target;
        form.texts["编辑框6"] = c.position;
        // The form is reused, so each case must set all three boxes; with appending off, the list
        // holds this case's single row again.
        query_custom_model(form);
        ASSERT_EQ(content().row_count(), 1u);
        StagingList::Row expected{"6",
                                  "案例一",
                                  "",
                                  "",
                                  "",
                                  "",
                                  "/uploads/8.jpg",
                                  "2022-10-25 09:06:40",
                                  "8",
                                  "2022-10-25 11:53:20",
                                  "",
                                  "3",
                                  "",
                                  "",
                                  "",
                                  "0",
                                  "0",
                                  "",
                                  "",
                                  "",
                                  ""};
        // Starting from the unmapped row and changing one cell also proves that a mapping disturbs
        // no neighbouring column.
        if (c.column != kNone) expected[c.column] = c.value;
        // The target "pics" fills a second column too: two images give two empty captions joined
        // by one comma.
        if (std::string_view(c.target) == "pics")
            expected[content_col::kCaptions] = ",";  // two, without captions
        EXPECT_EQ(content().rows()[0], expected) << c.field << " at " << c.position;
    }
}

// Boxes 26 and 6, 4 with 5 and 17, and 28 with 30 form three mappings. The first and third both
// name position 2, so column 1 must end up with the client value and not the story.
TEST_F(CustomModelTest, ThreeMappingsLaterOneWins) {
    form.texts["编辑框26"] = "story";
    form.texts["编辑框6"] = "2";
    form.texts["编辑框4"] = "gallery";
    form.texts["编辑框5"] = "Pics";  // only "pics" exactly makes an image list
    form.texts["编辑框17"] = "6";
    form.texts["编辑框28"] = "client";
    form.texts["编辑框30"] = "2";
    query_custom_model(form);
    EXPECT_EQ(content().cell(0, 1), "ACME''s");
    // The raw tag text with its single quotes shows that no image list was parsed; only the first
    // 27 characters are compared.
    EXPECT_EQ(content().cell(0, 5).substr(0, 27), "{dede:img ddimg='/uploads/g");
}

// An empty category box is not refused up front like an empty channel box: the query runs and
// fails, and the user gets the general failure message.
TEST_F(CustomModelTest, EmptyCategoryBoxFailsTheBatch) {
    form.texts["编辑框23"] = "";
    query_custom_model(form);
    EXPECT_EQ(form.messages,
              std::vector<std::string>{
                  "数据查询失败，请检查数据库链接信息是否正确，特别是数据库前缀和栏目分类ID填写格式。"
                  "或者退出杀毒软件再尝试。"});
    // On failure the log box is brought up to date and the button becomes usable again.
    EXPECT_EQ(form.texts["执行记录"], form.log().text());
    EXPECT_EQ(form.buttons["按钮30"].caption, "查询自定义模型");
    EXPECT_TRUE(form.buttons["按钮30"].enabled);
}

// Each text would carry SQL beyond the plain table name, number or id list its box stands for. The
// refusal has to come before any connection is made.
TEST_F(CustomModelTest, RefusedBoxesOpenNothing) {
    struct Case {
        const char* box;
        const char* text;
        std::string_view message;
    };
    for (const Case& c :
         {Case{"编辑框25", "dede_addoncase` addt, `dede_admin", kCustomTableRefused},
          Case{"编辑框27", "17 or 1=1", kCustomChannelRefused}, Case{"编辑框27", "", kCustomChannelRefused},
          Case{"编辑框23", "6) or (1", kCustomCategoryIdsRefused}}) {
        // A new form per case keeps the message list to one entry and leaves the other two boxes
        // valid, so the message can only come from the box under test.
        MemoryForm f = make_source_form(db.name());
        f.texts["编辑框27"] = "17";
        f.texts["编辑框23"] = "6";
        f.texts["编辑框25"] = "dede_addoncase";
        f.texts[c.box] = c.text;
        const long before = db.connection_attempts();
        query_custom_model(f);
        EXPECT_EQ(db.connection_attempts(), before) << c.text;
        EXPECT_EQ(f.messages, std::vector<std::string>{std::string(c.message)});
        // The caption is still the idle one, without 询, so the button was never switched to its
        // busy state.
        EXPECT_EQ(f.buttons["按钮30"].caption, "查自定义模型");
    }
}

// The channel check must let a leading minus through. The item is moved to channel -8 first so
// that a match proves the sign reaches the statement.
TEST_F(CustomModelTest, NegativeChannelNumbersAreAccepted) {
    db.run("UPDATE dede_archives SET channel = -8 WHERE id = 8");
    form.texts["编辑框27"] = "-8";
    query_custom_model(form);
    EXPECT_EQ(item_ids(), std::vector<std::string>{"8"});
}

}  // namespace
}  // namespace dede::testing
