// The stored form of a text, read back as NuvokCMS's pages read it.

#include "target_rows/stored_text.h"

#include <gtest/gtest.h>

#include "support/nuvok_shows.h"

namespace dede {
namespace {

struct Case {
    const char* name;
    std::string dede;    // as DedeCMS holds and shows it
    std::string stored;  // as NuvokCMS's back office would save it (SQLite)
};

const Case kCases[] = {
    {"octal-looking path", "行业报告：路径 C:\\data\\2024", "行业报告：路径 C:\\\\data\\\\2024"},
    {"escape letters as text", "a\\r\\n\\t\\x41\\0b", "a\\\\r\\\\n\\\\t\\\\x41\\\\0b"},
    {"a trailing backslash", "ends with \\", "ends with \\\\"},
    {"quotes", "It's a \"test\"", "It&#039;s a &quot;test&quot;"},
    {"a body", "<p class=\"x\">A & B</p>", "&lt;p class=&quot;x&quot;&gt;A &amp; B&lt;/p&gt;"},
    {"code shown as text", "&lt;b&gt; &amp; &amp;lt;", "&amp;lt;b&amp;gt; &amp;amp; &amp;amp;lt;"},
    {"numeric references as text", "&#60; &#039; &#x1F600;", "&amp;#60; &amp;#039; &amp;#x1F600;"},
    {"other entities", "&nbsp;&copy;", "&amp;nbsp;&amp;copy;"},
    {"line breaks", "一\r\n二\n", "一\r\n二\n"},
    {"a NUL before a digit",
     std::string("a\0"
                 "12",
                 4),
     "a\\00012"},
    {"emoji and Korean", "😀 한국어 ©", "😀 한국어 ©"},
    {"blanks at the ends", "  both  ", "  both  "},
};

TEST(StoredTextTest, EveryCaseShowsInNuvokCmsAsDedeCmsShowedIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stored_text(c.dede), c.stored);
        // The page puts DedeCMS's own text (its HTML) where the stored one stood.
        EXPECT_EQ(testing::nuvok_decoded(c.stored), c.dede);
        // MySQL's references show as the characters they stand for.
        const std::string on_mysql = stored_text(c.dede, StoredCharacters::three_bytes);
        EXPECT_EQ(testing::nuvok_shows(on_mysql), testing::nuvok_shows(c.stored));
        for (const std::string& stored : {c.stored, on_mysql}) EXPECT_EQ(shown_text(stored), c.dede);
    }
}

TEST(StoredTextTest, TemplateCodeInATextNeverRunsInNuvokCms) {
    struct Guarded {
        std::string dede;
        std::string stored;
        std::string shown;  // what a visitor reads
    };
    const Guarded kGuarded[] = {
        {"{nuvok:if(1)}x{/nuvok:if}", "{nuvok@if(1)}x{/nuvok@if}", "{nuvok:if(1)}x{/nuvok:if}"},
        {"{NUVOK:If(1)}", "{nuvok@if(1)}", "{nuvok:if(1)}"},
        {"{nuvok:sql sql='select 1'}", "{nuvok@sql sql=&#039;select 1&#039;}", "{nuvok@sql sql='select 1'}"},
        {"$_get['a'] post[b]", "$_GET@[&#039;a&#039;] POST@[b]", "$_GET@['a'] POST@[b]"},
        // Rewritten until none is left, as the back office does.
        {"nuvok:nuvok:ifif", "nuvok:nuvok@ifif", "nuvok:nuvok:ifif"},
    };
    for (const Guarded& g : kGuarded) {
        SCOPED_TRACE(g.dede);
        EXPECT_EQ(stored_text(g.dede), g.stored);
        EXPECT_EQ(shown_text(g.stored), g.shown);
        const std::string decoded = testing::nuvok_decoded(g.stored);
        for (const char* tag : {"nuvok:if", "nuvok:sql", "GET[", "POST["})
            EXPECT_EQ(decoded.find(tag), std::string::npos) << tag;
    }
}

TEST(StoredTextTest, FourByteCharactersBecomeReferencesOnlyWhereTheTableCannotHoldThem) {
    EXPECT_EQ(stored_text("生日🎂快乐😀", StoredCharacters::three_bytes), "生日&#x1F382;快乐&#x1F600;");
    EXPECT_EQ(stored_text("生日🎂", StoredCharacters::any), "生日🎂");
    // A broken sequence is no character: left as it is.
    EXPECT_EQ(stored_text("\xF0\x9F"
                          "x",
                          StoredCharacters::three_bytes),
              "\xF0\x9F"
              "x");
}

TEST(StoredTextTest, ShownTextReadsNuvokCmsEscapesTheWayItsPagesDo) {
    // Rows saved by NuvokCMS itself, or by hand: one level of entities, C escapes.
    EXPECT_EQ(shown_text("a\\nb\\x41\\101\\q\\"), "a\nbAAq\\");
    EXPECT_EQ(shown_text("&amp;lt;&#60;&#39;&nbsp;"), "&lt;<'&nbsp;");
}

}  // namespace
}  // namespace dede
