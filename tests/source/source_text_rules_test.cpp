// The text rules of the source side that need no server.

#include <gtest/gtest.h>

#include "source/batched_query.h"
#include "source/category_listing.h"
#include "source/content_parsers.h"

namespace dede {
namespace {

// Input and expected text for the two path cleaners; the addon text parsers and the batch helpers
// are checked with direct calls below. All of them are called with plain values and compared by
// result, with no form or connection.
struct Case {
    const char* input;
    const char* expected;
};

// Both a repeated "{cmspath}/" and one leading slash go, so "//news" keeps its second slash. The
// placeholder is matched in lower case only.
TEST(CategoryPaths, CleanTypedir) {
    for (const Case& c :
         {Case{"{cmspath}/a/news", "a/news"}, Case{"/news", "news"}, Case{"//news", "/news"},
          Case{"{cmspath}/", ""}, Case{"{cmspath}/{cmspath}/x", "x"}, Case{"plain/dir", "plain/dir"},
          Case{"{CMSPATH}/x", "{CMSPATH}/x"}, Case{"", ""}, Case{"/{cmspath}/中文", "中文"}}) {
        EXPECT_EQ(clean_typedir(c.input), c.expected) << c.input;
    }
}

// One trailing slash is ignored, then the part after the last slash is kept: "{style}/" gives
// "{style}", but "a//" gives nothing. Each ".htm" becomes ".html" in any letter case, unless the
// name already contains ".html", which is why "b.html.htm" stays as it is.
TEST(CategoryPaths, CleanTemplateName) {
    for (const Case& c :
         {Case{"{style}/article_article.htm", "article_article.html"},
          Case{"{style}/list_article.html", "list_article.html"}, Case{"index.HTM", "index.html"},
          Case{"{style}/", "{style}"}, Case{"", ""}, Case{"a/b.HTML", "b.HTML"}, Case{"c.Html", "c.Html"},
          Case{"/", ""}, Case{"a//", ""}, Case{"x.htm.htm", "x.html.html"},
          Case{"a/b.html.htm", "b.html.htm"}, Case{"模板/文章.htm", "文章.html"}}) {
        EXPECT_EQ(clean_template_name(c.input), c.expected) << c.input;
    }
}

// Only the text between "ddimg='" and "' text=" is taken, and the finds are joined by commas.
// Attribute names are case-sensitive.
TEST(AddonTexts, DdimgList) {
    const std::string imgurls =
        "{dede:pagestyle maxwidth='800' value='2'/}\r\n"
        "{dede:img ddimg='/uploads/a.jpg' text='' width='800'} /uploads/a.jpg {/dede:img}\r\n"
        "{dede:img ddimg='/uploads/b.jpg' text='x'} /uploads/b.jpg {/dede:img}\r\n";
    EXPECT_EQ(parse_ddimg_list(imgurls), "/uploads/a.jpg,/uploads/b.jpg");
    EXPECT_EQ(parse_ddimg_list("{dede:img text='' width=''} /c.jpg {/dede:img}"), "");
    EXPECT_EQ(parse_ddimg_list(""), "");
    // Shortest match: the capture stops at the first "' text=", across lines too.
    EXPECT_EQ(parse_ddimg_list("ddimg='/图\r\n片.jpg' text='' ddimg='b' text="), "/图\r\n片.jpg,b");
    EXPECT_EQ(parse_ddimg_list("DDIMG='/a.jpg' text="), "");
}

// The tags and all blanks are removed, even a blank inside an address ("c d.zip" becomes
// "cd.zip"), while line breaks stay and separate the links.
TEST(AddonTexts, Softlinks) {
    EXPECT_EQ(parse_softlinks("{dede:link islocal='1' text='本地下载'} /uploads/soft/a.zip {/dede:link}\r\n"
                              "{dede:link text='电信 下载'} /uploads/soft/b.zip {/DEDE:Link}\r\n"),
              "/uploads/soft/a.zip\r\n/uploads/soft/b.zip\r\n");
    EXPECT_EQ(parse_softlinks("{dede:link text='x'} http://a.b/c d.zip {/dede:link}"), "http://a.b/cd.zip");
    EXPECT_EQ(parse_softlinks(""), "");
    // Without the blank after "link" the tag is not one of ours and stays.
    EXPECT_EQ(parse_softlinks("{dede:linkx}"), "{dede:linkx}");
}

// An exact multiple of 1000 gets one batch more: 999 gives 1, 1000 gives 2. BETWEEN includes both
// ends, so the batch after 1 to 1000 has to start at 1001.
TEST(Batches, CountAndStatement) {
    EXPECT_EQ(batch_count(0), 1);
    EXPECT_EQ(batch_count(999), 1);
    EXPECT_EQ(batch_count(1000), 2);
    EXPECT_EQ(batch_count(2500), 3);
    EXPECT_EQ(
        archive_batch_statement("dede_", "dede_addonarticle", "1,2", "1", 1, 1000),
        "SELECT arc.*, addt.* From `dede_archives` arc LEFT JOIN `dede_addonarticle` addt ON "
        "addt.aid=arc.id  WHERE arc.typeid in (1,2) and arc.channel=1 and arc.arcrank=0 and aid between 1 "
        "and 1000");
}

}  // namespace
}  // namespace dede
