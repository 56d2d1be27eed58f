#include "source/content_parsers.h"

#include <boost/regex.hpp>

#include "common/text.h"

namespace dede {

namespace {
constexpr auto kPerl = boost::regex::perl | boost::regex::mod_s;

std::string remove_ascii_case_insensitive(std::string_view text, std::string_view needle) {
    const std::string lower = ascii_lower(text);
    const std::string lower_needle = ascii_lower(needle);
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = lower.find(lower_needle, pos)) != std::string::npos;
         pos = hit + needle.size()) {
        out.append(text.substr(pos, hit - pos));
    }
    out.append(text.substr(pos));
    return out;
}
}  // namespace

std::string parse_ddimg_list(std::string_view imgurls) {
    static const boost::regex ddimg("ddimg='(.*?)' text=", kPerl);
    std::string list;
    bool first = true;
    for (boost::cregex_iterator it(imgurls.data(), imgurls.data() + imgurls.size(), ddimg), end; it != end;
         ++it) {
        if (!first) list += ',';
        list += (*it)[1].str();
        first = false;
    }
    return list;
}

std::string parse_softlinks(std::string_view softlinks) {
    static const boost::regex open_tag("\\{dede:link (.*?)\\}", kPerl);
    std::string text = boost::regex_replace(std::string(softlinks), open_tag, "");
    text = remove_ascii_case_insensitive(text, "{/dede:link}");
    std::erase(text, ' ');
    return text;
}

}  // namespace dede
