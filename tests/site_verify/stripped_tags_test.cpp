// The tags NuvokCMS removes from a body when it shows it, as the
// verification finds them: whole tag names in any case, each once.

#include "site_verify/stripped_tags.h"

#include <gtest/gtest.h>

namespace dede::site_verify {
namespace {

TEST(StrippedTagsTest, WholeTagNamesInAnyCaseEachOnce) {
    struct Case {
        const char* body;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"<p><IFRAME src=\"https://v.example.com/1\"></IFRAME><iframe src=x></iframe></p>", {"iframe"}},
        {"<object data=a.swf><embed src=a.swf></object>", {"embed", "object"}},
        {"<script>count()</script><form action=/x><input name=q></form>", {"script", "form", "input"}},
        // Text that only names a tag, and tags whose names merely begin alike.
        {"&lt;iframe&gt; 是一个词 <iframes> <scripting> <formula> <p>", {}},
        {"<svg viewBox=\"0 0 1 1\"></svg>", {"svg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(stripped_tags(c.body), c.tags);
    }
}

}  // namespace
}  // namespace dede::site_verify
