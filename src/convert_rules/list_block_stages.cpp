/*
 * Turns article-list blocks into {nuvok:list} blocks. Each public function hands its patterns,
 * closing tag, head builder and two field orders to convert_list_stage, which finds the blocks,
 * reads their values, rewrites the head, applies the field rules in the order for the template
 * kind and renames the closing tag. The rules sit in one table shared by the stages and indexed by
 * Field. Text outside the matched blocks is kept.
 */
#include "convert_rules/list_block_stages.h"

#include <span>
#include <vector>

#include "convert_rules/attribute_readers.h"
#include "convert_rules/rule.h"
#include "convert_rules/rule_primitives.h"

namespace dede {
namespace {

// The item fields of a list block; each stage applies its own selection in
// its own order.
// clang-format off
enum class Field {
    // The values index field_catalogue, so a new enumerator needs its rule at the same position
    // there.
    arcurl, href_value, title, fulltitle, litpic, image, description, pubdate, click, picname, autoindex,
    info, infos, shorttitle_as_subtitle, shorttitle_as_title, writer, source, scores, goodpost, badpost,
    type_name, typeurl, filename, typelink, body, litpic_with_attributes
};
// clang-format on

// In the order of the Field enumeration.
const std::vector<Rule>& field_catalogue() {
    static const std::vector<Rule> catalogue = {
        Rule::literal("[field:arcurl/]", "[list:link]"),
        Rule::href("[list:link]"),
        Rule::literal("[field:title/]", "[list:title len=")
            .splicing(Splice::title_length, "]", "[list:title]"),
        Rule::literal("[field:fulltitle/]", "[list:title]"),
        Rule::literal("[field:litpic/]", "[list:ico]"),
        Rule::literal("[field:image/]", R"~(<img src="[list:ico]" />)~"),
        Rule::pattern(R"~(\[field:description(.*?)\/])~", "[list:description]"),
        Rule::pattern(R"~(\[field:pubdate(.*?)\/])~", "[list:date style=")
            .splicing(Splice::date_format, "]", "[list:date style=Y-m-d]"),
        Rule::literal("[field:click/]", "[list:visits]"),
        Rule::literal("[field:picname/]", "[list:ico]"),
        Rule::literal("[field:global.autoindex/]", "[list:i]"),
        Rule::literal("[field:info/]", "[list:description]"),
        Rule::literal("[field:infos/]", "[list:description]"),
        Rule::literal("[field:shorttitle/]", "[list:subtitle]"),
        Rule::literal("[field:shorttitle/]", "[list:title]"),
        // Only a writer field followed by a blank, which goes with it.
        Rule::literal("[field:writer/] ", "[list:author]"),
        Rule::literal("[field:source/]", "[list:source]"),
        Rule::literal("[field:scores/]", "[list:likes]"),
        Rule::literal("[field:goodpost/]", "[list:likeslink]"),
        Rule::literal("[field:badpost/]", "[list:oppose]"),
        Rule::literal("[field:typename/]", "[list:sortname]"),
        Rule::literal("[field:typeurl/]", "[list:sortlink]"),
        Rule::literal("[field:filename/]", "[list:link]"),
        Rule::literal("[field:typelink/]", "[list:sortlink]"),
        Rule::pattern(R"~(\[field:body(.*?)\/])~", "[list:body len=300]"),
        Rule::pattern(R"~(\[field:litpic(.*?)\/])~", "[list:ico]"),
    };
    return catalogue;
}

using enum Field;

// clang-format off
constexpr Field kArclistPc[] = {
    arcurl, title, fulltitle, litpic, image, description, pubdate, click, picname, autoindex, info, infos,
    shorttitle_as_subtitle, writer, source, scores, goodpost, badpost, type_name, typeurl, filename, typelink,
    body, litpic_with_attributes};
// href_value stands first because its search text was read from the untouched block. With
// href="/show.php?n=[field:filename/]" the whole value becomes [list:link]; had the filename rule
// run before, the value would no longer occur.
constexpr Field kArclistMobile[] = {
    href_value, title, fulltitle, litpic, image, description, pubdate, body, litpic_with_attributes, click,
    picname, autoindex, info, infos, shorttitle_as_subtitle, writer, source, scores, goodpost, badpost,
    type_name, typeurl, filename, typelink};
// Here [field:shorttitle/] becomes the title, not the subtitle as in arclist blocks. An order
// takes one of the two shorttitle rules, since both search for the same text and the second would
// find nothing.
constexpr Field kListPc[] = {
    arcurl, title, fulltitle, litpic, description, pubdate, click, picname, info, infos, autoindex,
    shorttitle_as_title, writer, source, scores, goodpost, badpost, type_name, typeurl, filename, typelink,
    body, litpic_with_attributes};
constexpr Field kListMobile[] = {
    href_value, title, fulltitle, litpic, description, pubdate, body, litpic_with_attributes, click, picname,
    autoindex, info, infos, shorttitle_as_title, writer, source, scores, goodpost, badpost, type_name, typeurl,
    filename, typelink};
// The likearticle orders hold no typelink rule, so [field:typelink/] passes through this stage.
constexpr Field kLikearticlePc[] = {
    arcurl, title, fulltitle, litpic, image, description, pubdate, body, litpic_with_attributes, click, info,
    infos, picname, autoindex, shorttitle_as_title, writer, source, scores, goodpost, badpost, type_name,
    typeurl, filename};
constexpr Field kLikearticleMobile[] = {
    href_value, title, fulltitle, litpic, image, description, pubdate, body, litpic_with_attributes, click, info,
    infos, picname, autoindex, shorttitle_as_title, writer, source, scores, goodpost, badpost, type_name,
    typeurl, filename};
// clang-format on

std::string first_non_empty(std::string first, std::string second) { return first.empty() ? second : first; }

// "{nuvok:list scode=C num=N}", with the stage's fall-back in place of
// "{nuvok:list scode=C" when the block names no category.
std::string category_list_head(const std::string& category, std::string_view fallback,
                               std::string_view block) {
    // The fallback must already hold its scode text but no closing brace, as num and the brace are
    // added below.
    const std::string head = category.empty() ? std::string(fallback) : "{nuvok:list scode=" + category;
    // Category 5 and row 8 give {nuvok:list scode=5 num=8}; without a row, num is 10.
    return head + " num=" + first_non_empty(extract_row(block), "10") + "}";
}

// Holds references and views: the patterns are function-local statics and the orders are
// constants, so they outlive the temporary that carries them.
struct ListStage {
    const Pattern& block;
    const Pattern& head;
    std::string_view closing;
    std::string (*opening)(std::string_view block, TemplateKind kind);
    std::span<const Field> pc_order;
    std::span<const Field> mobile_order;
};

std::string convert_list_stage(std::string_view text, const ListStage& stage, TemplateKind kind) {
    const std::span<const Field> order = kind == TemplateKind::pc ? stage.pc_order : stage.mobile_order;
    const auto convert = [&](const PatternMatch& match) {
        const std::string& block = match.whole;
        // Read before any rewriting, since the next step replaces the head, titlelen included, and
        // the field rules may change the href.
        const BlockValues values = read_block_values(block);
        std::string converted = pattern_replace_all(stage.head, block, stage.opening(block, kind));
        for (Field field : order)
            converted = field_catalogue()[static_cast<std::size_t>(field)].apply(converted, values);
        return std::optional<std::string>(
            replace_all_literal(converted, stage.closing, "{/nuvok:list}", CaseMode::sensitive));
    };
    // Blocks found in the input are replaced wherever they occur in the working copy, so repeats
    // are converted together. Case is ignored there: a copy that differs only in the case of ASCII
    // letters takes the same result.
    return rewrite_blocks(text, std::string(text), stage.block, convert, CaseMode::insensitive);
}

// A typeid wins over an idlist. Both fallback texts end in placeholders that find_leftovers looks
// for, so a change of wording here must be made in its table too.
std::string arclist_opening(std::string_view block, TemplateKind kind) {
    return category_list_head(first_non_empty(extract_typeid(block), extract_idlist(block)),
                              kind == TemplateKind::pc
                                  ? "{nuvok:list scode=无法正常获取ID请手动指定一下分类ID"
                                  : "{nuvok:list scode=请手动指定一下分类ID",
                              block);
}

// Writes no category, only the page size: 20 gives {nuvok:list num=20 order=oppose}. The unused
// kind is there to fit ListStage::opening.
std::string list_opening(std::string_view block, TemplateKind) {
    return "{nuvok:list num=" + first_non_empty(extract_pagesize(block), "15") + " order=oppose}";
}

std::string likearticle_opening(std::string_view block, TemplateKind) {
    return category_list_head(first_non_empty(extract_mytypeid(block), extract_idlist(block)),
                              "{nuvok:list scode=请手动指定一下分类ID", block);
}

}  // namespace

// The lazy group ends a block at the first closing tag, and the dot also matches line breaks in
// Boost's Perl syntax, so a block may span lines.
std::string convert_arclist_blocks(std::string_view text, TemplateKind kind) {
    // The blank after "arclist" leaves a bare {dede:arclist} alone.
    static const Pattern block(R"~(\{dede:arclist (.*?)\{\/dede:arclist\})~");
    static const Pattern head(R"~(\{dede:arclist (.*?)\})~");
    return convert_list_stage(
        text, {block, head, "{/dede:arclist}", arclist_opening, kArclistPc, kArclistMobile}, kind);
}

// No blank is required after the name, so a bare {dede:list} is converted too. The field rules
// reach every item between the tags, those of nested blocks included, hence arclist blocks must be
// converted first.
std::string convert_list_blocks(std::string_view text, TemplateKind kind) {
    static const Pattern block(R"~(\{dede:list(.*?)\{\/dede:list\})~");
    static const Pattern head(R"~(\{dede:list(.*?)\})~");
    return convert_list_stage(text, {block, head, "{/dede:list}", list_opening, kListPc, kListMobile}, kind);
}

// A mytypeid wins over an idlist here, and both template kinds share one fallback.
std::string convert_likearticle_blocks(std::string_view text, TemplateKind kind) {
    static const Pattern block(R"~(\{dede:likearticle(.*?)\{\/dede:likearticle\})~");
    static const Pattern head(R"~(\{dede:likearticle(.*?)\})~");
    return convert_list_stage(
        text, {block, head, "{/dede:likearticle}", likearticle_opening, kLikearticlePc, kLikearticleMobile},
        kind);
}

}  // namespace dede
