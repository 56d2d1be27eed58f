/*
 * Holds the table of migration step kinds and answers look-ups on it. standard_steps hands out the
 * whole table, part_facts searches it by part, and step_named and step_of_map_kind search a span
 * of rows that is this table unless the caller passes another. A custom model comes in as
 * "custom:TABLE" and is folded to the one custom row, whose name the look-ups get from part_facts.
 * Nothing here changes after start, so the functions can be called in any order. They return the
 * first row that matches, which makes the order of the rows matter to them as well as to the run.
 */
#include "step_kinds/step_kinds.h"

#include <array>

namespace dede::step_kinds {

namespace {

// Several steps share this table, so a table name does not tell which step a row belongs to; for
// mapped steps the map kind does. It does not mark the content kinds either: pages, tags and urls
// use the table with content left false, so code that wants the content kinds has to test that
// flag.
constexpr std::string_view kContent = "zq_content";

// Links, pages, comments, messages and slides go first in a rollback, then
// content and members, categories and member groups last: no category or
// group goes while rows of the same run still stand in it.
constexpr std::array kSteps{
    StepFacts{.name = "categories",
              .label = "分类",
              .part = Part::categories,
              .page_label = "分类",
              .page_width = 56,
              .map_kind = kMapCategory,
              .mapped = true,
              .table = "zq_content_sort",
              .source_table = "arctype",
              .removal_rank = 2,
              .items = true,
              .verified_label = "分类"},
    StepFacts{.name = "articles",
              .label = "文章",
              .part = Part::articles,
              .page_label = "文章",
              .page_width = 56,
              .mapped = true,
              .table = kContent,
              .source_table = "archives",
              .content = true,
              .items = true},
    StepFacts{.name = "images",
              .label = "图集",
              .part = Part::images,
              .page_label = "图集",
              .page_width = 56,
              .mapped = true,
              .table = kContent,
              .source_table = "archives",
              .content = true,
              .items = true},
    StepFacts{.name = "software",
              .label = "软件",
              .part = Part::software,
              .page_label = "软件",
              .page_width = 56,
              .mapped = true,
              .table = kContent,
              .source_table = "archives",
              .content = true,
              .items = true},
    StepFacts{.name = "products",
              .label = "商品",
              .part = Part::products,
              .page_label = "商品",
              .page_width = 56,
              .mapped = true,
              .table = kContent,
              .source_table = "archives",
              .content = true,
              .items = true},
    // A special (专题) is a page of articles: the part articles asks for it, and it has no box of its own.
    StepFacts{.name = "specials",
              .label = "专题",
              .part = Part::articles,
              .mapped = true,
              .table = kContent,
              .source_table = "archives",
              .content = true,
              .items = true},
    StepFacts{.name = "custom",
              .label = "自定义模型",
              .part = Part::custom,
              .page_label = "自定义模型",
              .page_width = 88,
              .mapped = true,
              .table = kContent,
              .source_table = "archives",
              .content = true,
              .items = true},
    // The extended fields: the fields first, each field of a model once (by
    // its NuvokCMS model and name, which is no DedeCMS row's id), then the
    // items' values, one row an item, which go before the fields in a rollback.
    StepFacts{.name = "fields",
              .label = "扩展字段",
              .part = Part::fields,
              .page_label = "扩展字段",
              .page_width = 80,
              .map_kind = kMapExtField,
              .mapped = true,
              .table = "zq_extfield",
              .verified_label = "扩展字段",
              .summary = "建立扩展字段"},
    StepFacts{.name = "field-values",
              .label = "扩展字段值",
              .part = Part::fields,
              .map_kind = kMapFieldValues,
              .mapped = true,
              .table = "zq_content_ext",
              .removal_rank = -1,
              .verified_label = "扩展字段值",
              .summary = "写入扩展字段值"},
    StepFacts{.name = "pages",
              .label = "单页",
              .part = Part::pages,
              .page_label = "单页",
              .page_width = 56,
              .map_kind = kMapPage,
              .mapped = true,
              .table = kContent,
              .source_table = "arctype",
              .removal_rank = 0,
              .items = true,
              .verified_label = "单页"},
    StepFacts{.name = "tags",
              .label = "tags",
              .part = Part::tags,
              .page_label = "tags",
              .page_width = 56,
              .table = kContent,
              .verified_label = "标签",
              .summary = "设置标签"},
    StepFacts{.name = "links",
              .label = "友情链接",
              .part = Part::links,
              .page_label = "友情链接",
              .page_width = 80,
              .map_kind = kMapLink,
              .mapped = true,
              .table = "zq_link",
              .source_table = "flink",
              .removal_rank = 0,
              .items = true,
              .verified_label = "友情链接"},
    // Custom tags and ad codes: NuvokCMS labels, under the names the
    // converter gives their blocks.
    StepFacts{.name = "labels",
              .label = "自定义标记",
              .part = Part::labels,
              .page_label = "标记广告",
              .page_width = 80,
              .map_kind = kMapMytag,
              .mapped = true,
              .table = "zq_label",
              .source_table = "mytag",
              .source_key = "aid",
              .removal_rank = 0,
              .items = true,
              .verified_label = "自定义标记"},
    StepFacts{.name = "ad-labels",
              .label = "广告代码",
              .part = Part::labels,
              .map_kind = kMapMyad,
              .mapped = true,
              .table = "zq_label",
              .source_table = "myad",
              .source_key = "aid",
              .removal_rank = 0,
              .items = true,
              .verified_label = "广告代码"},
    // The site's own settings: one row per language, there before the run.
    StepFacts{.name = "settings",
              .label = "站点设置",
              .part = Part::settings,
              .page_label = "站点设置",
              .page_width = 80,
              .map_kind = kMapSettings,
              .mapped = true,
              .table = "zq_site",
              .removal_rank = 0,
              .restores = true},
    // A member's group is the NuvokCMS group its DedeCMS rank became: the
    // ranks go first, under the part of the members.
    StepFacts{.name = "member_groups",
              .label = "会员组",
              .part = Part::members,
              .map_kind = kMapMemberGroup,
              .mapped = true,
              .table = "zq_member_group",
              .source_table = "arcrank",
              .removal_rank = 2,
              .items = true,
              .verified_label = "会员组"},
    StepFacts{.name = "members",
              .label = "会员",
              .part = Part::members,
              .page_label = "会员",
              .page_width = 60,
              .map_kind = kMapMember,
              .mapped = true,
              .table = "zq_member",
              .source_table = "member",
              .source_key = "mid",
              .items = true,
              .verified_label = "会员"},
    StepFacts{.name = "comments",
              .label = "评论",
              .part = Part::comments,
              .page_label = "评论",
              .page_width = 60,
              .map_kind = kMapComment,
              .mapped = true,
              .table = "zq_member_comment",
              .source_table = "feedback",
              .removal_rank = 0,
              .items = true,
              .verified_label = "评论"},
    StepFacts{.name = "guestbook",
              .label = "留言",
              .part = Part::guestbook,
              .page_label = "留言",
              .page_width = 60,
              .map_kind = kMapMessage,
              .mapped = true,
              .table = "zq_message",
              .source_table = "guestbook",
              .removal_rank = 0,
              .items = true,
              .verified_label = "留言"},
    StepFacts{.name = "urls",
              .label = "详情页URL",
              .part = Part::urls,
              .page_label = "详情页URL",
              .page_width = 96,
              .table = kContent,
              .summary = "设置详情页URL"},
    // After the detail URLs: a slide links to its item's new address.
    StepFacts{.name = "slides",
              .label = "幻灯片",
              .part = Part::slides,
              .page_label = "幻灯片",
              .page_width = 70,
              .map_kind = kMapSlide,
              .mapped = true,
              .table = "zq_slide",
              .source_table = "archives",
              .removal_rank = 0,
              .items = true,
              .verified_label = "幻灯片"},
    StepFacts{.name = "files", .label = "网站文件"},
    StepFacts{.name = "addresses", .label = "网址"},
    // The first of the two steps of `dede2nuvok files`, which no run takes.
    StepFacts{.name = "file-addresses", .label = "文件地址"},
};

// The build stops here when kAllParts changes length. The count covers that list and not kSteps,
// so a new part also needs its own row with a page_label above, which part_facts relies on.
static_assert(std::size(kAllParts) == 17, "each part has its row in the table");

}  // namespace

// The span views an array that lives as long as the program, so a caller may keep it, or pointers
// to its rows, without copying. Rows are shared by all callers and are read-only.
std::span<const StepFacts> standard_steps() { return kSteps; }

// Finds the captioned row of a part, since a part may own several steps. For Part::members the
// scan meets member_groups first, passes it because its page_label is empty, and returns members.
// For Part::labels it returns labels and not ad-labels.
const StepFacts& part_facts(Part part) {
    // A step without a part, such as files, holds an empty optional, which is unequal to any Part,
    // so it can't match here.
    for (const StepFacts& step : kSteps)
        if (step.part == part && !step.page_label.empty()) return step;
    // The function returns a reference and so needs some row to give. The front row is categories,
    // and a caller could not tell it from a real answer, so each part must keep one row with a
    // page_label.
    return kSteps.front();  // every part has its row
}

// Falls back to the step's name where map_kind is empty: categories gives "category", articles
// gives "articles". It does not look at mapped, so tags gives "tags" although that step has no
// entries in the map; step_of_map_kind makes that check itself.
std::string map_kind_of(const StepFacts& step) {
    return std::string(step.map_kind.empty() ? step.name : step.map_kind);
}

// Turns a map kind into a caption in three tries: the custom prefix, then the row of the kind,
// then the kind's own text, so the result is non-empty for any non-empty kind.
std::string map_kind_label(std::string_view kind, std::span<const StepFacts> steps) {
    // This has to come before the look-up, which folds the kind to the custom row and would lose
    // the table: "custom:shop" becomes "自定义模型 shop", while the row's label alone is "自定义模型".
    if (kind.starts_with(kCustomPrefix))
        return "自定义模型 " + std::string(kind.substr(kCustomPrefix.size()));
    // A row is found by its map kind and not by its step name: "category" gives "分类", but
    // "categories" finds no row and comes back unchanged.
    if (const StepFacts* step = step_of_map_kind(kind, steps)) return std::string(step->label);
    return std::string(kind);
}

// The pointer refers to a row inside `steps`, so a caller that passes its own rows must keep them
// alive while it uses the result. With the default table the pointer stays valid for the whole
// program.
const StepFacts* step_named(std::string_view name, std::span<const StepFacts> steps) {
    // "custom:shop" is searched as "custom". The table part is dropped unread, so a hit does not
    // show that such a model exists, and a caller that needs the table must keep the full name.
    if (name.starts_with(kCustomPrefix)) name = part_facts(Part::custom).name;
    for (const StepFacts& step : steps)
        if (step.name == name) return &step;
    // Also the result for a custom name when `steps` has no custom row, so callers have to test
    // the pointer before using it.
    return nullptr;
}

// Works like step_named but compares map kinds, which differ from the step names for many rows:
// "mytag" finds labels, and "member_group" finds member_groups.
const StepFacts* step_of_map_kind(std::string_view kind, std::span<const StepFacts> steps) {
    // Articles, images and the other content kinds use their step name as map kind, and so does
    // custom; its name therefore serves as the kind to search for.
    if (kind.starts_with(kCustomPrefix)) kind = part_facts(Part::custom).name;
    // The mapped test keeps out steps that write no map entries. Without it "urls" would find the
    // urls step, because map_kind_of answers with the name for any row that has no map_kind.
    for (const StepFacts& step : steps)
        if (step.mapped && map_kind_of(step) == kind) return &step;
    return nullptr;
}

}  // namespace dede::step_kinds
