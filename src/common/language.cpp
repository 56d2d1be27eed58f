#include "common/language.h"

#include <cstdlib>
#include <string_view>

namespace dede {

Language language_of_locale(const char* lc_all, const char* lc_messages, const char* lang) {
    // POSIX order: LC_ALL wins over LC_MESSAGES, which wins over LANG.
    for (const char* value : {lc_all, lc_messages, lang}) {
        if (value == nullptr || *value == '\0') continue;
        return std::string_view(value).starts_with("zh") ? Language::chinese : Language::english;
    }
    return Language::english;
}

Language message_language() {
    return language_of_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace dede
