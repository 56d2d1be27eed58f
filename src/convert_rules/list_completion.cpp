/*
 * Finishes list, tag-cloud, picture and friend-link blocks after the nine stages. Heads that were
 * already converted lost some attributes, so the source's heads are paired with them by position
 * and the lost attributes are written back as NuvokCMS filters, order, start and count. Blocks
 * still in DedeCMS form are rewritten whole by pattern, head and body together. The order of calls
 * matters: heads are completed while both texts still hold the same number of them, and fields
 * become [list:...] before the step that names the unfetched ones in lfield.
 */
#include "convert_rules/list_completion.h"

#include <set>
#include <vector>

#include "convert_rules/rule.h"
#include "convert_rules/rule_primitives.h"

namespace dede {
namespace {

constexpr int kBlankPasses = 14;

// DedeCMS's article flags as NuvokCMS's list filters.
struct FlagFilter {
    // Looked for anywhere in the attribute's value, so flag='c,p' sets two filters. Both 'c' and
    // 'a' lead to isrecommend, which list_filters writes once.
    char flag;
    std::string_view filter;
};
constexpr FlagFilter kFlagFilters[] = {
    {'h', "isheadline"}, {'c', "isrecommend"}, {'a', "isrecommend"}, {'p', "isico"}};

// DedeCMS's orderby values as NuvokCMS's order (by column when ascending).
struct Order {
    // An empty column means the order has no ascending form, as with rand.
    std::string_view orderby, order, column;
};
constexpr Order kOrders[] = {
    {"pubdate", "date", "date"},        {"senddate", "date", "date"},     {"lastpost", "date", "date"},
    {"click", "visits", "visits"},      {"hot", "visits", "visits"},      {"id", "id", "id"},
    {"sortrank", "sorting", "sorting"}, {"weight", "sorting", "sorting"}, {"scores", "likes", "likes"},
    {"goodpost", "likes", "likes"},     {"rand", "random", ""},
};

// Gives the filters and order a DedeCMS head asks for as text to put before a NuvokCMS head's
// closing brace. Each part brings its own leading blank, and the result is empty when nothing
// applies. Example: flag='c,p' orderby='click' orderway='asc' gives " isrecommend=1 isico=1
// order='visits asc'".
std::string list_filters(std::string_view head) {
    std::string extra;
    std::set<std::string_view> added;
    const auto add = [&](std::string_view filter, std::string_view value) {
        // The first value given to a filter stays. As flag is read before noflag, and both before
        // type, flag='c' noflag='a' gives isrecommend=1, and noflag='p' type='image' keeps
        // isico=0.
        if (added.insert(filter).second) extra += " " + std::string(filter) + "=" + std::string(value);
    };
    for (const auto& [name, value] : {std::pair{"flag", "1"}, std::pair{"noflag", "0"}}) {
        const std::string flags = tag_attribute(head, name);
        for (const FlagFilter& filter : kFlagFilters) {
            if (flags.find(filter.flag) != std::string::npos) add(filter.filter, value);
        }
    }
    const std::string type = tag_attribute(head, "type");
    if (type.starts_with("image")) add("isico", "1");
    if (type == "commend") add("isrecommend", "1");
    std::string orderby = tag_attribute(head, "orderby");
    // The older spelling "sort" counts only when orderby is missing or empty.
    if (orderby.empty()) orderby = tag_attribute(head, "sort");
    for (const Order& order : kOrders) {
        // The orderby values in the table differ from one another, so at most one row writes an
        // order; a value not in the table writes none.
        if (orderby != order.orderby) continue;
        if (tag_attribute(head, "orderway") == "asc" && !order.column.empty()) {
            extra += " order='" + std::string(order.column) + " asc'";
        } else {
            // Without orderway='asc' the bare order name is written; rand ends here even with
            // 'asc', as order=random.
            extra += " order=" + std::string(order.order);
        }
    }
    return extra;
}

// limit='a,b': b items from the (a+1)th.
std::string with_limit(std::string head, std::string_view dede_head) {
    // The head must end in its closing brace, which is cut off and put back. Example: limit='2,5'
    // turns "{nuvok:list scode=5 num=10}" into "{nuvok:list scode=5 start=3 num=5}", because
    // DedeCMS counts the offset from 0 and start counts from 1.
    const std::string limit = tag_attribute(dede_head, "limit");
    const std::size_t comma = limit.find(',');
    if (comma == std::string::npos) return head;
    const std::string first = limit.substr(0, comma), count = limit.substr(comma + 1);
    // Both parts must be plain digits. Anything else, such as a blank or a nested tag, leaves the
    // head with the num it had.
    if (first.empty() || count.empty() || first.find_first_not_of("0123456789") != std::string::npos ||
        count.find_first_not_of("0123456789") != std::string::npos)
        return head;
    // The limit's count takes the place of an earlier num, so the old one goes first; else the
    // head would carry two.
    static const Pattern num(R"~( num=[^ }]*)~");
    head = pattern_replace_all(num, head, "");
    return head.substr(0, head.size() - 1) + " start=" + std::to_string(std::stoll(first) + 1) +
           " num=" + count + "}";
}

// Puts `extra` inside the head, before its last character, which must be the closing brace.
// `extra` has to start with a blank, as list_filters writes it, or it would run into the last
// attribute.
std::string with_extra(const std::string& head, const std::string& extra) {
    return extra.empty() ? head : head.substr(0, head.size() - 1) + extra + "}";
}

// Pairs the heads `source_heads` finds in the normalised source with those
// `converted_heads` finds in the converted text, by order, and replaces each
// converted head by `complete(dede head, converted head)`.
template <typename Complete>
std::string pair_heads(std::string_view source, std::string_view converted, const Pattern& source_heads,
                       const Pattern& converted_heads, Complete complete) {
    // The source heads are found in the normalised text, so `complete` gets them with normalised
    // spacing and not as the template spells them.
    const std::vector<PatternMatch> dede =
        pattern_find_all(source_heads, normalize_tag_spacing(source, kBlankPasses));
    const std::vector<PatternMatch> ours = pattern_find_all(converted_heads, converted);
    // Pairing goes by position alone. With unequal counts one extra head would shift the rest and
    // hand attributes to the wrong lists, so the text is returned unchanged.
    if (dede.size() != ours.size() || dede.empty()) return std::string(converted);
    std::string result;
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // The search starts behind the previous head, so two heads with the same wording are found
        // at their own places and not both at the first.
        const std::size_t at = converted.find(ours[i].whole, cursor);
        result += converted.substr(cursor, at - cursor);
        result += complete(dede[i].whole, ours[i].whole);
        cursor = at + ours[i].whole.size();
    }
    return result + std::string(converted.substr(cursor));
}

// The list fields NuvokCMS fetches only when the block names them.
const std::set<std::string, std::less<>>& unfetched_fields() {
    static const std::set<std::string, std::less<>> fields = {
        "titlecolor",  "subtitle", "author",    "source",  "tags",   "visits",
        "likes",       "oppose",   "picstitle", "sorting", "status", "create_time",
        "update_time", "gtype",    "gid",       "gnote",   "acode"};
    return fields;
}

// Fields that alone call for no lfield. Once a block needs one for another field, those of them it
// uses are listed there too.
const std::set<std::string, std::less<>>& fetched_fields() {
    static const std::set<std::string, std::less<>> fields = {
        "id",          "scode",       "subscode",    "title",      "filename",  "outlink",
        "date",        "ico",         "pics",        "content",    "enclosure", "keywords",
        "description", "istop",       "isrecommend", "isheadline", "sortname",  "sortfilename",
        "subsortname", "subfilename", "type",        "modelname",  "urlname",   "gcode"};
    return fields;
}

// The rows for view.php addresses stand before the one for [field:id/], since they contain that
// tag and need it still unconverted. Rows written as patterns with an attribute part also match a
// tag with attributes; a literal row matches the bare tag, so [field:click function='x'/] stays as
// it is here. The title and date rows splice in values of the block, so callers pass
// read_block_values along.
std::vector<Rule> list_field_rules() {
    return {
        Rule::literal("{dede:global.cfg_mobileurl/}/view.php?aid=[field:id/]", "[list:link]"),
        Rule::literal("view.php?aid=[field:id/]", "[list:link]"),
        Rule::literal("[field:arcurl/]", "[list:link]"),
        Rule::pattern(R"~(\[field:arcurl\s[^\]]*\/\])~", "[list:link]"),
        Rule::literal("[field:title/]", "[list:title len=")
            .splicing(Splice::title_length, "]", "[list:title]"),
        Rule::pattern(R"~(\[field:title\s[^\]]*\/\])~", "[list:title]"),
        Rule::literal("[field:fulltitle/]", "[list:title]"),
        Rule::literal("[field:textlink/]", R"~(<a href="[list:link]">[list:title]</a>)~"),
        Rule::literal("[field:imglink/]",
                      R"~(<a href="[list:link]"><img src="[list:ico]" alt="[list:title]" /></a>)~"),
        Rule::literal("[field:image/]", R"~(<img src="[list:ico]" alt="[list:title]" />)~"),
        Rule::pattern(R"~(\[field:(?:litpic|picname)(?:\s[^\]]*)?\/\])~", "[list:ico]"),
        Rule::pattern(R"~(\[field:(?:description|info|infos)(?:\s[^\]]*)?\/\])~", "[list:description]"),
        Rule::pattern(R"~(\[field:(?:pubdate|senddate|lastpost)(?:\s[^\]]*)?\/\])~", "[list:date style=")
            .splicing(Splice::date_format, "]", "[list:date style=Y-m-d]"),
        Rule::pattern(R"~(\[field:body(?:\s[^\]]*)?\/\])~", "[list:content]"),
        Rule::literal("[field:id/]", "[list:id]"),
        Rule::literal("[field:typeid/]", "[list:scode]"),
        Rule::pattern(R"~(\[field:typename(?:\s[^\]]*)?\/\])~", "[list:sortname]"),
        Rule::pattern(R"~(\[field:(?:typeurl|typelink)(?:\s[^\]]*)?\/\])~", "[list:sortlink]"),
        Rule::literal("[field:filename/]", "[list:link]"),
        Rule::literal("[field:click/]", "[list:visits]"),
        Rule::literal("[field:writer/]", "[list:author]"),
        Rule::literal("[field:source/]", "[list:source]"),
        Rule::literal("[field:shorttitle/]", "[list:subtitle]"),
        Rule::literal("[field:keywords/]", "[list:keywords]"),
        Rule::literal("[field:color/]", "[list:titlecolor]"),
        Rule::literal("[field:scores/]", "[list:likes]"),
        Rule::literal("[field:goodpost/]", "[list:likes]"),
        Rule::literal("[field:badpost/]", "[list:oppose]"),
        Rule::literal("[field:global.autoindex/]", "[list:i]"),
        Rule::literal("[field:global.cfg_basehost/]", "{nuvok:httpurl}"),
    };
}

// The blank or brace after "list" keeps out tags whose names merely start with it. The match ends
// at the first closing tag, so a list nested in another is not paired with its own end.
const Pattern& list_block() {
    static const Pattern block(R"~(\{nuvok:list[ }](.*?)\{/nuvok:list\})~");
    return block;
}

// `convert` receives the block whole, with its opening and closing tags, and must return it whole.
std::string convert_each_list(std::string_view text, std::string (*convert)(const std::string& block)) {
    const auto each = [&](const PatternMatch& match) {
        return std::optional<std::string>(convert(match.whole));
    };
    return rewrite_blocks(text, std::string(text), list_block(), each, CaseMode::sensitive);
}

std::string list_with_requested_fields(const std::string& block) {
    // The head may hold page tags ("scode={sort:scode}"): it ends where its
    // braces balance.
    std::size_t head_end = 0;
    // Stops on the head's closing brace without passing it, so lfield can go right before it. In
    // "{nuvok:list scode={sort:scode} num=5}" the depth reaches 2 inside the page tag, falls to 1
    // at its brace and to 0 at the last one. If the braces never balance, the head takes the whole
    // block, no fields are found and the block is returned unchanged.
    for (int depth = 0; head_end < block.size(); ++head_end) {
        if (block[head_end] == '{') ++depth;
        if (block[head_end] == '}' && --depth == 0) break;
    }
    const std::string_view head(block.data(), head_end);
    // A field list that is already there is kept, so running this step again adds nothing.
    if (head.find("lfield=") != std::string_view::npos) return block;
    static const Pattern field(R"~(\[list:([a-z_]+))~");
    std::set<std::string> used;
    bool needs_request = false;
    for (const PatternMatch& match : pattern_find_all(field, block.substr(head_end))) {
        const std::string& name = match.group(1);
        if (unfetched_fields().contains(name)) needs_request = true;
        // Names in neither set, such as link or i, are not requested. An ext_ field is listed when
        // a request is made but does not cause one by itself.
        if (unfetched_fields().contains(name) || fetched_fields().contains(name) || name.starts_with("ext_"))
            used.insert(name);
    }
    if (!needs_request) return block;
    // The thumbnail falls back on the body's first picture.
    if (used.contains("ico")) used.insert("content");
    // The set gives the names sorted and without repeats: a block using [list:visits], [list:ico]
    // and [list:link] gets lfield=content,ico,visits.
    std::string names;
    for (const std::string& name : used) names += (names.empty() ? "" : ",") + name;
    return std::string(head) + " lfield=" + names + block.substr(head_end);
}

}  // namespace

std::string complete_list_heads(std::string_view source, std::string_view converted) {
    // Both patterns also match lists the source already wrote for NuvokCMS and blocks the stages
    // left in DedeCMS form. These count on both sides, which keeps the positions in step.
    static const Pattern dede_heads(R"~(\{(?:dede:arclist |dede:likearticle|nuvok:list scode=)[^}]*\})~");
    static const Pattern our_heads(R"~(\{(?:nuvok:list scode=|dede:arclist |dede:likearticle)[^}]*\})~");
    return pair_heads(source, converted, dede_heads, our_heads,
                      [](const std::string& dede, const std::string& ours) {
                          // Only an arclist that really became a NuvokCMS list takes attributes;
                          // an article list of another kind, or a head left unconverted, passes
                          // through.
                          if (!dede.starts_with("{dede:arclist ") || !ours.starts_with("{nuvok:list"))
                              return ours;
                          return with_extra(with_limit(ours, dede), list_filters(dede));
                      });
}

std::string complete_tag_heads(std::string_view source, std::string_view converted, PageContext context) {
    static const Pattern dede_heads(R"~(\{dede:tag(?:\s[^}]*)?\})~");
    // Matches the exact head the earlier stages write for a tag block, together with those they
    // left alone.
    static const Pattern our_heads(R"~(\{(?:nuvok:tags id=\{content:id\}|dede:tag(?:\s[^}]*)?)\})~");
    return pair_heads(source, converted, dede_heads, our_heads,
                      [context](const std::string& dede, const std::string& ours) {
                          if (!ours.starts_with("{nuvok:tags")) return ours;
                          // Only an item's page has tags of its own.
                          const bool own =
                              context == PageContext::item && tag_attribute(dede, "getall") != "1";
                          // The head is built anew, not extended, so the id disappears where it
                          // does not belong. On an item's page row='10' gives {nuvok:tags
                          // id={content:id} num=10}; on another page, or with getall='1', it gives
                          // {nuvok:tags num=10}.
                          std::string head = own ? "{nuvok:tags id={content:id}" : "{nuvok:tags";
                          const std::string row = tag_attribute(dede, "row");
                          if (!row.empty()) head += " num=" + row;
                          return head + "}";
                      });
}

std::string convert_single_table_lists(std::string_view text, PageContext context) {
    // The closing tag must repeat the optional "sg" of the opening one, so arclist and arclistsg
    // blocks do not close each other.
    static const Pattern block(R"~(\{dede:arclist(sg)?((?:\s[^}]*)?)\}(.*?)\{/dede:arclist\1\})~");
    const auto convert = [context](const PatternMatch& match) {
        const std::string& head = match.group(2);
        std::string category = tag_attribute(head, "typeid");
        if (category.empty()) category = std::string(current_categories(context));
        std::string row = tag_attribute(head, "row");
        if (row.empty()) row = "10";
        // The row, or 10 without one, is written first, and a valid limit then replaces it:
        // limit='0,6' ends as start=1 num=6.
        const std::string opening = with_limit("{nuvok:list scode=" + category + " num=" + row + "}", head);
        // Block values are read from the whole match, since the body alone lacks the head's
        // attributes.
        const std::string body =
            apply_rules(match.group(3), list_field_rules(), read_block_values(match.whole));
        return std::optional<std::string>(with_extra(opening, list_filters(head)) + body + "{/nuvok:list}");
    };
    return rewrite_blocks(text, std::string(text), block, convert, CaseMode::sensitive);
}

std::string complete_whole_site_lists(std::string_view text, PageContext context) {
    // The blank at the end belongs to the match: a placeholder is replaced when further attributes
    // follow it. One directly before the closing brace stays, and the leftover scan reports it.
    const std::string scode = "{nuvok:list scode=" + std::string(current_categories(context)) + " ";
    const std::vector<Rule> rules = {
        Rule::literal("{nuvok:list scode=无法正常获取ID请手动指定一下分类ID ", scode),
        Rule::literal("{nuvok:list scode=请手动指定一下分类ID ", scode),
    };
    return apply_rules(text, rules);
}

// Reaches [field:...] tags inside NuvokCMS lists only; the same tags elsewhere are left for other
// steps.
std::string complete_list_fields(std::string_view text) {
    return convert_each_list(text, [](const std::string& block) {
        return apply_rules(block, list_field_rules(), read_block_values(block));
    });
}

// Has to run after complete_list_fields, because it recognises fields by their [list:...] form and
// would miss those still written as [field:...].
std::string request_unfetched_list_fields(std::string_view text) {
    return convert_each_list(text, list_with_requested_fields);
}

// Turns an imgurls field block into a picture loop over the current item. The name must be the
// tag's first attribute; row becomes num, and width and height tags are removed because the rules
// give them no counterpart.
std::string convert_picture_blocks(std::string_view text) {
    static const Pattern block(R"~(\{dede:field name=['"]imgurls['"]([^}]*)\}(.*?)\{/dede:field\})~");
    static const std::vector<Rule> rules = {
        Rule::literal("[field:imgsrc/]", "[pics:src]"),
        Rule::literal("[field:linkurl/]", "[pics:src]"),
        Rule::literal("[field:alttext/]", "[pics:title]"),
        Rule::literal("[field:text/]", "[pics:title]"),
        Rule::literal("[field:title/]", "[pics:title]"),
        Rule::literal("[field:imgwidth/]", ""),
        Rule::literal("[field:imgheight/]", ""),
        Rule::literal("[field:global.autoindex/]", "[pics:i]"),
    };
    const auto convert = [](const PatternMatch& match) {
        std::string opening = "{nuvok:pics id={content:id}";
        const std::string row = tag_attribute(match.group(1), "row");
        if (!row.empty()) opening += " num=" + row;
        return std::optional<std::string>(opening + "}" + apply_rules(match.group(2), rules) +
                                          "{/nuvok:pics}");
    };
    return rewrite_blocks(text, std::string(text), block, convert, CaseMode::sensitive);
}

std::string convert_friend_links(std::string_view text) {
    // The run puts each link into the group of its DedeCMS link type
    // (flink.typeid); a block of every type has no equivalent in NuvokCMS,
    // which shows one group a block, and shows group 1, DedeCMS's default type.
    static const Pattern single(R"~(\{dede:flink((?:\s[^}]*)?)/\})~");
    // The loop over link types is replaced by its body, kept once, with the type's id set to 1.
    static const Pattern group_loop(R"~(\{dede:flinktype(?:\s[^}]*)?\}(.*?)\{/dede:flinktype\})~");
    const auto link = [](const PatternMatch& match) {
        const std::string& head = match.group(1);
        std::string row = tag_attribute(head, "row");
        if (row.empty()) row = "24";
        const std::string item =
            tag_attribute(head, "type") == "image"
                ? R"~(<li><a href="[link:link]" target="_blank"><img src="[link:logo]" alt="[link:name]" /></a></li>)~"
                : R"~(<li><a href="[link:link]" target="_blank">[link:name]</a></li>)~";
        std::string group = tag_attribute(head, "typeid");
        // Empty, non-numeric and all-zero types fall back to group 1: typeid='0' gives gid=1,
        // while typeid='3' stays 3.
        if (group.empty() || group.find_first_not_of("0123456789") != std::string::npos ||
            group.find_first_not_of('0') == std::string::npos)
            group = "1";
        return std::optional<std::string>("{nuvok:link gid=" + group + " num=" + row + "}" + item +
                                          "{/nuvok:link}");
    };
    // Links are converted before the loops around them. Inside a loop typeid='[field:id/]' is not
    // a number at this point and so becomes group 1, the same id the loop step writes.
    std::string result = rewrite_blocks(text, std::string(text), single, link, CaseMode::sensitive);
    const auto group = [](const PatternMatch& match) {
        return std::optional<std::string>(
            replace_all_literal(match.group(1), "[field:id/]", "1", CaseMode::sensitive));
    };
    return rewrite_blocks(result, result, group_loop, group, CaseMode::sensitive);
}

}  // namespace dede
