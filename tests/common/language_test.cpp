/*
 * Checks which language is chosen from three locale values. They are passed as arguments, so the
 * process's own environment plays no part.
 */
#include "common/language.h"

#include <gtest/gtest.h>

namespace dede {
namespace {

TEST(LanguageTest, FirstSetOfLcAllLcMessagesAndLangDecides) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        Language expected;
    };
    // The first value that is neither null nor empty decides alone, even when it is not Chinese:
    // "C" in LC_MESSAGES gives English although LANG is zh_CN. The encoding after the dot makes no
    // difference in these rows.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, Language::english},
        {nullptr, nullptr, "zh_CN.UTF-8", Language::chinese},
        {nullptr, nullptr, "zh_TW.Big5", Language::chinese},
        {nullptr, nullptr, "zh", Language::chinese},
        {nullptr, nullptr, "en_US.UTF-8", Language::english},
        {nullptr, nullptr, "C.UTF-8", Language::english},
        // LC_MESSAGES wins over LANG, LC_ALL over both.
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", Language::chinese},
        {nullptr, "C", "zh_CN.UTF-8", Language::english},
        {"zh_CN.UTF-8", "C", "en_US.UTF-8", Language::chinese},
        {"C", "zh_CN.UTF-8", "zh_CN.UTF-8", Language::english},
        // An empty variable counts as unset.
        {"", "", "zh_CN.GBK", Language::chinese},
        {"", nullptr, "", Language::english},
        // "zh" only at the start.
        {nullptr, nullptr, "en_ZH", Language::english},
        {nullptr, nullptr, "ZH_CN", Language::english},
    };
    for (const Case& c : cases) {
        // Null pointers are shown as "-", because a std::string must not be built from one.
        SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_messages ? c.lc_messages : "-") +
                     " " + (c.lang ? c.lang : "-"));
        EXPECT_EQ(language_of_locale(c.lc_all, c.lc_messages, c.lang), c.expected);
    }
}

}  // namespace
}  // namespace dede
