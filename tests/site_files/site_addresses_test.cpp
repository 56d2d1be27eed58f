/*
 * Checks how addresses of an old site are recognised in stored content, cut down to root-relative
 * ones and collected as files to bring over. The scanning tests run a body, a field or a separated
 * list against the constant `kOld` and compare the resulting text, the file list and the counters
 * of one scan. Text and list follow different rules: the text stays encoded as it was stored,
 * while the list holds decoded addresses. The later tests take the smaller decisions one by one:
 * what counts as a file, which hosts are old ones, in which order they are asked, and how
 * character references decode.
 */
#include "site_files/site_addresses.h"

#include <gtest/gtest.h>

using namespace dede::site_files;

namespace dede::site_migration {
namespace {

const OldAddresses kOld({"http://www.dedecms.com/demoimg/", "https://example.com"});

TEST(SiteAddresses, BodyRewritesOnlyOldSiteFileAddressesAndKeepsEveryOtherByte) {
    // Tag case, the spaces before `>`, the CRLF, the image directly inside `<table>` and the
    // unclosed `<b>` are there because a scanner that parsed the HTML and wrote it out again would
    // change them. Only attribute values may differ in the result.
    const std::string body =
        "<P>织梦 <IMG SRC=\"http://www.dedecms.com/demoimg/uploads/a.jpg\" alt='x'  >\r\n"
        "<a href='HTTP://WWW.DEDECMS.COM/demoimg/uploads/soft/b.zip?x=1&amp;y=2'>下载</a>\n"
        "<video poster=http://www.dedecms.com/demoimg/uploads/p.png src=\"/uploads/v.mp4\"></video>\n"
        "<a href=\"http://www.dedecms.com/demoimg/about.html\">page</a>\n"
        "<img src=\"http://other.com/x.jpg\"><img src=\"//cdn.other.com/y.png\">\n"
        "<img src=\"http://www.dedecms.com/demoimgX/z.jpg\"><img src=\"uploads/rel.jpg\">\n"
        "<a href=\"mailto:a@b.com\">m</a><a href=\"#top\">t</a>\n"
        "<img src=\"http:&#47;&#47;www.dedecms.com/demoimg/uploads/e.jpg?a=1&amp;b='2'\">\n"
        "<img src=\" https://example.com/uploads/%E4%B8%AD.jpg \">\n"
        "<!-- <img src=\"http://www.dedecms.com/demoimg/uploads/c.jpg\"> -->\n"
        "<table><img src=\"http://www.dedecms.com/demoimg/uploads/t.jpg\"><tr><td>x</td></tr></table>\n"
        "<p>unclosed <b>tags";
    const AddressScan scan = scan_body(body, kOld);
    // In the `e.jpg` line the slashes are written as `&#47;`, so the value must be decoded before
    // it can match an old address. The rewritten value is encoded again, which turns its
    // apostrophes into `&#39;`. The value after it loses its leading space but keeps the trailing
    // one, and the image inside the HTML comment is left alone.
    EXPECT_EQ(scan.text,
              "<P>织梦 <IMG SRC=\"/uploads/a.jpg\" alt='x'  >\r\n"
              "<a href='/uploads/soft/b.zip?x=1&amp;y=2'>下载</a>\n"
              "<video poster=/uploads/p.png src=\"/uploads/v.mp4\"></video>\n"
              "<a href=\"http://www.dedecms.com/demoimg/about.html\">page</a>\n"
              "<img src=\"http://other.com/x.jpg\"><img src=\"//cdn.other.com/y.png\">\n"
              "<img src=\"http://www.dedecms.com/demoimgX/z.jpg\"><img src=\"uploads/rel.jpg\">\n"
              "<a href=\"mailto:a@b.com\">m</a><a href=\"#top\">t</a>\n"
              "<img src=\"/uploads/e.jpg?a=1&amp;b=&#39;2&#39;\">\n"
              "<img src=\"/uploads/%E4%B8%AD.jpg \">\n"
              "<!-- <img src=\"http://www.dedecms.com/demoimg/uploads/c.jpg\"> -->\n"
              "<table><img src=\"/uploads/t.jpg\"><tr><td>x</td></tr></table>\n"
              "<p>unclosed <b>tags");
    // Entries come in document order, with references decoded and outer spaces gone, but with
    // percent escapes and queries kept. `/uploads/v.mp4` was root-relative already, so it is
    // listed without being rewritten: seven files against six rewrites.
    EXPECT_EQ(scan.site_files,
              (std::vector<std::string>{"/uploads/a.jpg", "/uploads/soft/b.zip?x=1&y=2", "/uploads/p.png",
                                        "/uploads/v.mp4", "/uploads/e.jpg?a=1&b='2'",
                                        "/uploads/%E4%B8%AD.jpg", "/uploads/t.jpg"}));
    EXPECT_EQ(scan.rewritten, 6u);
    // The three are `other.com`, the scheme-less `//cdn.other.com` and `demoimgX`, which shares
    // the old address's text but not its path segment. `about.html` lies on the old site but names
    // a page, so it is neither rewritten nor counted here.
    EXPECT_EQ(scan.other_sites, 3u);
    // `uploads/rel.jpg` depends on the page that holds it, so it is counted but neither rewritten
    // nor listed.
    EXPECT_EQ(scan.relative, 1u);
}

TEST(SiteAddresses, BodyWithoutOldAddressesStaysByteForByte) {
    // Holds invalid UTF-8, a stray closing tag and a NUL byte, which a repairing parser would
    // alter. The old address inside the script is script text, not an attribute, and has to
    // survive. The length 5 is passed because a string built from the pointer alone would end at
    // the leading NUL.
    const std::string body =
        std::string("<div class=a><img src=/a.jpg><p>x\xFF\xFE y</div></span>&nbsp;<script>") +
        "if (a < b) document.write('<img src=\"http://www.dedecms.com/demoimg/s.jpg\">')" + "</script><br/>" +
        std::string("\0tail", 5);
    const AddressScan scan = scan_body(body, kOld);
    EXPECT_EQ(scan.text, body);
    // Unchanged text does not mean there is nothing to fetch: the root-relative image is still
    // collected.
    EXPECT_EQ(scan.site_files, std::vector<std::string>{"/a.jpg"});
    EXPECT_EQ(scan_body("", kOld).text, "");
}

TEST(SiteAddresses, FieldsUseTheSameRules) {
    struct Case {
        std::string value;
        std::string text;
        std::vector<std::string> files;
        std::size_t rewritten, other_sites;
    };
    // The two `a&amp;b.jpg` cases show the split between text and list: the text keeps `&amp;`,
    // while the file is `/uploads/a&b.jpg`. The script address at the end names no file, so it
    // passes through without being listed or counted.
    const std::vector<Case> cases = {
        {"http://www.dedecms.com/demoimg/uploads/a.jpg", "/uploads/a.jpg", {"/uploads/a.jpg"}, 1, 0},
        {"/uploads/a&amp;b.jpg", "/uploads/a&amp;b.jpg", {"/uploads/a&b.jpg"}, 0, 0},
        {"http://www.dedecms.com/demoimg/uploads/a&amp;b.jpg",
         "/uploads/a&amp;b.jpg",
         {"/uploads/a&b.jpg"},
         1,
         0},
        {"http://other.com/a.jpg", "http://other.com/a.jpg", {}, 0, 1},
        {"", "", {}, 0, 0},
        {"/plus/view.php?aid=1", "/plus/view.php?aid=1", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const AddressScan scan = scan_field(c.value, kOld);
        EXPECT_EQ(scan.text, c.text);
        EXPECT_EQ(scan.site_files, c.files);
        EXPECT_EQ(scan.rewritten, c.rewritten);
        EXPECT_EQ(scan.other_sites, c.other_sites);
    }
    // Each part between separators follows the field rules, and the counters are sums over the
    // parts. The empty third part must stay in the text, or the later parts would move up one
    // position.
    const AddressScan list = scan_field_list(
        "http://www.dedecms.com/demoimg/uploads/1.jpg,/uploads/2.jpg,,http://x.com/3.jpg", ',', kOld);
    EXPECT_EQ(list.text, "/uploads/1.jpg,/uploads/2.jpg,,http://x.com/3.jpg");
    EXPECT_EQ(list.site_files, (std::vector<std::string>{"/uploads/1.jpg", "/uploads/2.jpg"}));
    EXPECT_EQ(list.rewritten, 1u);
    EXPECT_EQ(list.other_sites, 1u);
}

TEST(SiteAddresses, WhatNamesAFile) {
    // Only the path decides. `/a.zip?v=1.html` is a file despite its query, and
    // `/plus/list.php?tid=1.jpg` below is a page despite its own.
    for (const char* file :
         {"/a.jpg", "/a.tar.gz", "/a.JPG#x", "/a.zip?v=1.html", "//h.com/x.pdf", "rel/a.png"})
        EXPECT_TRUE(names_file(file)) << file;
    // Besides page and script extensions in either case, these are addresses whose last path
    // segment has no extension: the dot in `/dir.d/file` belongs to a folder, nothing follows the
    // one in `/a.`, and `.com` is part of a host.
    for (const char* page :
         {"/a.html", "/a.HTM", "/a.shtml", "/plus/list.php?tid=1.jpg", "/a.asp", "/dir/", "/dir.d/file",
          "/a.", "http://a.com", "http://a.com/", "https://a.com?x.jpg", ""})
        EXPECT_FALSE(names_file(page)) << page;
}

TEST(SiteAddresses, OnlyTheOldHostsAreOldHosts) {
    // The host is compared without regard to case, and the path plays no part: `/anything` lies
    // outside `/demoimg` and still matches.
    EXPECT_TRUE(kOld.is_old_host("http://WWW.dedecms.com/anything"));
    EXPECT_TRUE(kOld.is_old_host("https://example.com/uploads/a.jpg"));
    for (const char* other : {"https://www.dedecms.com/a.jpg", "http://www.dedecms.com.evil.com/a.jpg",
                              "http://www.dedecms.com@evil.com/a.jpg", "http://evil.com/?www.dedecms.com",
                              "ftp://www.dedecms.com/a.jpg", "/uploads/a.jpg", "http://example.com/a.jpg"})
        EXPECT_FALSE(kOld.is_old_host(other)) << other;
}

TEST(SiteAddresses, AFileIsAskedOfTheOldAddressTheContentNamedFirstAndOnlyOfOldAddresses) {
    // The address has no scheme and a capitalised host, yet the origin comes back in the
    // configured form, the same form that `download_urls` is given below.
    const ClassifiedAddress named = classify_address("//EXAMPLE.com/pic/a.jpg", kOld);
    EXPECT_EQ(named.origin, "https://example.com");
    EXPECT_EQ(classify_address("/pic/a.jpg", kOld).origin, "");
    struct Case {
        const char* name;
        std::vector<std::string> first;
        std::vector<std::string> urls;
    };
    const Case cases[] = {
        {"no origin", {}, {"http://www.dedecms.com/demoimg/a.jpg", "https://example.com/a.jpg"}},
        {"the second old address named",
         {"https://example.com"},
         {"https://example.com/a.jpg", "http://www.dedecms.com/demoimg/a.jpg"}},
        {"a host that is no old address is never asked",
         {"http://evil.com"},
         {"http://www.dedecms.com/demoimg/a.jpg", "https://example.com/a.jpg"}},
    };
    for (const Case& c : cases) EXPECT_EQ(kOld.download_urls("/a.jpg", c.first), c.urls) << c.name;
    EXPECT_TRUE(OldAddresses({}).download_urls("/a.jpg").empty());
}

TEST(SiteAddresses, CharacterReferencesDecodeAsInABrowser) {
    // Named, hexadecimal and decimal references all end up as UTF-8: `&#x4e2d;` gives 中 and
    // `&#25991;` gives 文. `&nbsp;` becomes U+00A0, not an ordinary space.
    EXPECT_EQ(decode_html_entities("a&amp;b&lt;&#x4e2d;&#25991;&quot;&nbsp;"), "a&b<中文\"\u00A0");
    EXPECT_EQ(decode_html_entities("/a.jpg?x=1&copy=2"), "/a.jpg?x=1&copy=2");  // no ";" before "=": kept
    EXPECT_EQ(decode_html_entities("plain \"text\""), "plain \"text\"");
}

}  // namespace
}  // namespace dede::site_migration
