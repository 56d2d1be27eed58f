#include "source/content_parsers.h"

#include <boost/regex.hpp>

#include "common/text.h"

namespace dede {

namespace {
// mod_s lets "." match line breaks, so a value or tag may span lines.
constexpr auto kPerl = boost::regex::perl | boost::regex::mod_s;
}  // namespace

std::string parse_ddimg_list(std::string_view imgurls) {
    static const boost::regex ddimg("ddimg='(.*?)' text=", kPerl);
    std::string list;
    bool first = true;
    for (boost::cregex_iterator it(imgurls.data(), imgurls.data() + imgurls.size(), ddimg), end; it != end;
         ++it) {
        // A flag and not list.empty(), because an empty first match still needs its comma: "" and
        // "b.jpg" give ",b.jpg".
        if (!first) list += ',';
        list += (*it)[1].str();
        first = false;
    }
    return list;
}

std::string parse_ddimg_captions(std::string_view imgurls) {
    static const boost::regex ddimg("ddimg='(.*?)' text=('([^']*)')?", kPerl);
    std::string list;
    bool first = true;
    for (boost::cregex_iterator it(imgurls.data(), imgurls.data() + imgurls.size(), ddimg), end; it != end;
         ++it) {
        if (!first) list += ',';
        list += replace_all((*it)[3].str(), ",", "，", true);
        first = false;
    }
    return list;
}

std::string parse_softlinks(std::string_view softlinks) {
    static const boost::regex open_tag("\\{dede:link (.*?)\\}", kPerl);
    std::string text = boost::regex_replace(std::string(softlinks), open_tag, "");
    text = replace_all(text, "{/dede:link}", "", true);
    // Only the space character goes; tabs and line breaks stay.
    std::erase(text, ' ');
    return text;
}

}  // namespace dede
