/*
 * Checks the text that a URL plan is turned into: a plain list, a CSV, nginx entries and Apache
 * rewrite rules. Plans are built directly from redirects and list rules, so no planner is
 * involved. The plain list writes out each page of a list rule, while the two server formats cover
 * the rule with one regular expression. Further tests pin down the escaping and the paths that are
 * refused.
 */
#include "site_urls/redirect_files.h"

#include <gtest/gtest.h>

#include "site_urls/url_text.h"

using namespace dede::site_urls;

namespace dede::site_migration {
namespace {

UrlPlan plan_of(const std::vector<Redirect>& redirects, std::vector<ListRule> rules = {}) {
    return UrlPlan::of(redirects, std::move(rules));
}

TEST(RedirectFiles, EachFormatGetsTheSamePairs) {
    // The rule's last number is its page count: 3 gives the three list lines below, from list_2_1
    // to list_2_3.
    const UrlPlan plan = plan_of({{"/plus/view.php?aid=5", "/a/5.html", UrlKind::content, 5}},
                                 {{2, "/a/news/list_2_", ".html", "/news/", "/", 3}});
    EXPECT_EQ(redirect_list(plan, "https://n.example"),
              "/plus/view.php?aid=5 https://n.example/a/5.html\n"
              "/a/news/list_2_1.html https://n.example/news/1/\n"
              "/a/news/list_2_2.html https://n.example/news/2/\n"
              "/a/news/list_2_3.html https://n.example/news/3/\n");
    // 64 is the 22 bytes of the header line plus the 42 of the first row, both with their CRLF.
    EXPECT_EQ(redirect_csv(plan, "").substr(0, 64),
              "kind,dede_id,old,new\r\ncontent,5,/plus/view.php?aid=5,/a/5.html\r\n");
    const std::string nginx = nginx_redirects(plan, "");
    EXPECT_NE(nginx.find("    \"/plus/view.php?aid=5\" \"/a/5.html\";\n"), std::string::npos) << nginx;
    // Four backslashes here are two in the file; nginx's quoted text reduces them to one, so the
    // expression sees \x2E, a literal dot.
    EXPECT_NE(nginx.find("    \"~^/a/news/list_2_([0-9]+)\\\\x2Ehtml$\" \"/news/$1/\";\n"), std::string::npos)
        << nginx;
    const std::string apache = apache_redirects(plan, "");
    // RewriteRule never sees the query, so a condition must match it. QSD then drops the old
    // query, and NE keeps the target's percent-encoding from being encoded again.
    EXPECT_NE(apache.find("RewriteCond %{QUERY_STRING} ^aid\\x3D5$\n"
                          "RewriteRule ^plus/view\\x2Ephp$ /a/5.html [R=301,L,NE,QSD]\n"),
              std::string::npos)
        << apache;
    EXPECT_NE(apache.find("RewriteRule ^a/news/list_2_([0-9]+)\\x2Ehtml$ /news/$1/ [R=301,L,NE]\n"),
              std::string::npos)
        << apache;
}

// Old addresses are outside data: nothing in them may end a quoted text, a
// line or a directive early.
TEST(RedirectFiles, HostileAddressesStayInsideTheirEntry) {
    const std::string hostile = "/a\"b c;d{e}$f\ng'h\\i/中文.html";
    const UrlPlan plan = plan_of({{hostile, "/n/%E4%B8%AD.html", UrlKind::content, 9}});
    EXPECT_EQ(request_form(hostile), "/a%22b%20c;d%7Be%7D$f%0Ag'h%5Ci/%E4%B8%AD%E6%96%87.html");
    const std::string nginx = nginx_redirects(plan, "");
    EXPECT_NE(nginx.find(
                  "    \"/a%22b%20c;d%7Be%7D$f%0Ag'h%5Ci/%E4%B8%AD%E6%96%87.html\" \"/n/%E4%B8%AD.html\";\n"),
              std::string::npos)
        << nginx;
    const std::string apache = apache_redirects(plan, "");
    // Apache matches the decoded path, so the pattern spells out raw bytes: the blank is \x20, not
    // %20. In the target % is escaped because mod_rewrite reads % and a digit as a group of the
    // condition.
    EXPECT_NE(apache.find("RewriteRule ^a\\x22b\\x20c\\x3Bd\\x7Be\\x7D\\x24f\\x0Ag\\x27h\\x5Ci/"
                          "\\xE4\\xB8\\xAD\\xE6\\x96\\x87\\x2Ehtml$ /n/\\%E4\\%B8\\%AD.html [R=301,L,NE]\n"),
              std::string::npos)
        << apache;
    EXPECT_EQ(nginx_quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
}

TEST(RedirectFiles, PathsThatNoFormatCanExpressAreRefused) {
    EXPECT_EQ(path_refusal("/a/b.html?x=1"), "");
    EXPECT_NE(path_refusal("/a/../b.html"), "");
    EXPECT_NE(path_refusal("/a/./b.html"), "");
    EXPECT_NE(path_refusal("/a/.."), "");
    // The explicit length of 4 keeps the NUL and the "b" after it; without it the string would end
    // at "/a".
    EXPECT_NE(path_refusal(std::string("/a\0b", 4)), "");
    // The leading slash makes this one byte longer than kLongestPath.
    EXPECT_NE(path_refusal("/" + std::string(kLongestPath, 'x')), "");
    // Dots are refused only as a whole segment, so names that merely contain ".." pass.
    EXPECT_EQ(path_refusal("/a/..b/c..html"), "");
}

}  // namespace
}  // namespace dede::site_migration
