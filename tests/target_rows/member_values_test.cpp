// Members' passwords as NuvokCMS checks them, addresses as its integers, and
// the text a visitor typed out of the HTML DedeCMS made of it.

#include "target_rows/member_values.h"

#include <gtest/gtest.h>

namespace dede {
namespace {

TEST(MemberValues, AWholeHashBecomesNuvokcmsFormAndACutOneNone) {
    // md5(md5("123456")), computed apart from the program.
    constexpr const char* kStored = "14e1b600b1fd579f47433b88e8d85291";
    EXPECT_EQ(nuvok_password("e10adc3949ba59abbe56e057f20f883e"), kStored);
    EXPECT_EQ(nuvok_password(" E10ADC3949BA59ABBE56E057F20F883E "), kStored);
    for (const char* cut : {"49ba59abbe56e057", "", "e10adc3949ba59abbe56e057f20f883", "f297a57a5a743894a0e4",
                            "e10adc3949ba59abbe56e057f20f883g"})
        EXPECT_EQ(nuvok_password(cut), std::nullopt) << cut;
}

TEST(MemberValues, OnlyIpv4AddressesBecomeNumbers) {
    const std::pair<const char*, const char*> cases[] = {{"127.0.0.1", "2130706433"},
                                                         {"255.255.255.255", "4294967295"},
                                                         {" 10.0.0.7 ", "167772167"},
                                                         {"", "0"},
                                                         {"::1", "0"},
                                                         {"256.1.1.1", "0"},
                                                         {"1.2.3", "0"},
                                                         {"1.2.3.4.5", "0"},
                                                         {"1.2.3.4x", "0"},
                                                         {"unknown", "0"},
                                                         {"1..2.3", "0"}};
    for (const auto& [address, number] : cases) EXPECT_EQ(ipv4_number(address), number) << address;
}

TEST(MemberValues, TheTypedTextComesOutOfDedecmsHtml) {
    const std::pair<const char*, const char*> cases[] = {
        {"不错的教程,收获很多哦", "不错的教程,收获很多哦"},
        {"a&lt;b&gt; &amp; &quot;q&quot; &#039;s&#039;", "a<b> & \"q\" 's'"},
        {"一行<br />两行<br/>三行", "一行\n两行\n三行"},
        {"两个&nbsp;&nbsp;空格", "两个  空格"},
        {"<p><font color=\"#ff0000\">管理员回复：</font></p>\r\n<p>2222</p>", "管理员回复：\n2222"},
        {"&amp;lt;不是标签", "&lt;不是标签"},
        {"&#128512; &#x4E2D;", "😀 中"},
        {"a < b", "a < b"}};
    for (const auto& [html, typed] : cases) EXPECT_EQ(typed_text(html), typed) << html;
}

}  // namespace
}  // namespace dede
