#pragma once
// The language of the texts a program prints for people outside its windows
// (--help, usage and profile errors): the windows themselves are Chinese.

namespace dede {

enum class Language { chinese, english };

// Chinese when the locale that messages follow is a Chinese one: the first
// of LC_ALL, LC_MESSAGES and LANG that is set and not empty starts with "zh".
// English otherwise (C, POSIX, en_US.UTF-8, nothing set ...).
Language message_language();

// The same rule over given values; nullptr or "" stands for unset.
Language language_of_locale(const char* lc_all, const char* lc_messages, const char* lang);

}  // namespace dede
