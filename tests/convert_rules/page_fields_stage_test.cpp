/*
 * Runs convert_page_fields over the tags of a single content page: page fields, tag lists, image
 * lists, previous and next links, the position trail and the mobile page address. One function
 * does it all in a fixed order, so an early rule can change the text that a later block pattern
 * looks for. The table pairs each input with the full expected text, including inputs that must
 * come back unchanged.
 */
#include "convert_rules/page_fields_stage.h"

#include <gtest/gtest.h>

#include <string>

namespace dede {
namespace {

TEST(PageFields, ConvertsFieldsAndBlocks) {
    struct Case {
        std::string input, expected;
    };
    // The pubdate format and the row and sort of a tag list are dropped, whereas the blocks gain
    // fixed attributes such as id={content:id} and num=3. For prenext, get selects among four
    // known values, and another value leaves the tag as it was.
    const Case cases[] = {
        {"{DEDE:FIELD NAME='typename'/}|{dede:field name='typeurl'/}", "{sort:name}|{sort:link}"},
        {"{dede:field.pubdate function=\"MyDate('Y-m-d',@me)\"/}", "{content:date}"},
        {"{dede:field.source/}{dede:field.body/}{dede:field.writer/}{dede:field.shorttitle/}",
         "{content:source}{content:content}{content:author}{content:subtitle}"},
        {"{dede:tag row='10' sort='new'}<a href='[field:link/]'>[field:tag/]</a>{/dede:tag}",
         "{nuvok:tags id={content:id}}<a href='[tags:link]'>[tags:text]</a>{/nuvok:tags}"},
        // The field rule ran first, so the tag list is no longer found.
        {"{dede:tag}{dede:field.pubdate/}[field:tag/]{/dede:tag}",
         "{dede:tag}{content:date}[field:tag/]{/dede:tag}"},
        {"{dede:productimagelist}<img src='[field:imgsrc/]'>{/dede:productimagelist}",
         "{nuvok:pics num=3 id={content:id}}<img src='[pics:src]'>{/nuvok:pics}"},
        {"{dede:prenext get='pre'/}", "上一篇：{content:precontent}"},
        {"{dede:prenext get='next'/}", "下一篇：{content:nextcontent}"},
        {"{dede:prenext get='preimg'/}", "{content:preico}"},
        {"{dede:prenext get='nextimg'/}", "{content:nextico}"},
        {"{dede:prenext get='pre'/}|{dede:prenext get='pre'/}",
         "上一篇：{content:precontent}|上一篇：{content:precontent}"},
        {"{dede:prenext get='other'/}", "{dede:prenext get='other'/}"},
        {"{dede:field name='position'/}|{dede:field.position/}",
         "{nuvok:position separator=>> }|{nuvok:position separator=>> }"},
        {"{dede:global.cfg_mobileurl/}/view.php?aid={dede:field.id/}", "{nuvok:pageurl}"},
        {"{DEDE:GLOBAL.CFG_MOBILEURL/}/index.php", "{nuvok:pageurl}"},
        {"{dede:field.content/}", "{content:content}"},
        {"<p>plain text</p>", "<p>plain text</p>"},
    };
    for (const Case& c : cases) EXPECT_EQ(convert_page_fields(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace dede
