#pragma once
// The kinds of step of the whole-site run, as plain facts: one row each, in
// the order of the typical migration. The profile's parts, the page's check
// boxes, the migration map's kinds and tables, the rollback's order, the
// verification's lines and the run's summary all read this table; what a
// step does (its source query and row building) is declared beside it in
// site_run/step_table.cpp, which pairs each row with its step's file.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dede::step_kinds {

// The parts of a run a profile can ask for, in the order the run takes them.
enum class Part {
    categories,
    articles,
    images,
    software,
    products,
    custom,
    fields,
    pages,
    tags,
    links,
    labels,
    settings,
    members,
    comments,
    guestbook,
    urls,
    slides
};

inline constexpr Part kAllParts[] = {
    Part::categories, Part::articles, Part::images,    Part::software, Part::products, Part::custom,
    Part::fields,     Part::pages,    Part::tags,      Part::links,    Part::labels,   Part::settings,
    Part::members,    Part::comments, Part::guestbook, Part::urls,     Part::slides};

struct StepFacts {
    // The step's name in progress, problems and the profile's `parts`
    // ("categories", "articles" ...); a custom model's steps are "custom:TABLE".
    std::string_view name;
    std::string_view label;  // the step's caption for people: "分类", "文章" ...
    // The profile's part that asks for the step; none: the profile's own
    // tables do ([files], [urls]), or nothing (the step always runs).
    std::optional<Part> part{};
    // The part's check box on the page 整站迁移: caption and width.
    std::string_view page_label{};
    int page_width = 0;
    // The kind of the step's entries in the migration map; empty: the
    // step's own name (a content kind). Only with `mapped`.
    std::string_view map_kind{};
    bool mapped = false;       // each row it writes gets an entry in the map
    std::string_view table{};  // the NuvokCMS table of its rows
    // The DedeCMS table (after the prefix) its mapped rows come from, where
    // the verification looks for those deleted since.
    std::string_view source_table{};
    std::string_view source_key = "id";  // the column of that table the map's DedeCMS id names
    int removal_rank = 1;                // the rollback removes lower ranks first
    // It sets values of a row NuvokCMS already has (the site's settings): its
    // entries keep the values it replaced, which a rollback puts back instead
    // of removing the row.
    bool restores = false;
    bool content = false;  // a content kind: verified item by item, per category
    bool items = false;    // writes items of its own (not values set on items, files or addresses)
    // Its line beside the content kinds in the verification; empty: none.
    std::string_view verified_label{};
    // The run's summary line of a step that sets values on items ("设置标签"); empty: none.
    std::string_view summary{};
};

// The standard steps, in run order.
std::span<const StepFacts> standard_steps();

// The facts of a part: its row with the page's check box (a part of several
// steps has one such row, whose name is the part's).
const StepFacts& part_facts(Part part);

// The kinds of the map's entries besides the content kinds, which go under their step's name.
inline constexpr std::string_view kMapCategory = "category";
inline constexpr std::string_view kMapPage = "page";
inline constexpr std::string_view kMapLink = "link";
inline constexpr std::string_view kMapExtField = "extfield";
inline constexpr std::string_view kMapFieldValues = "field-values";
inline constexpr std::string_view kMapMytag = "mytag";
inline constexpr std::string_view kMapMyad = "myad";
inline constexpr std::string_view kMapSettings = "settings";
inline constexpr std::string_view kMapMemberGroup = "member_group";
inline constexpr std::string_view kMapMember = "member";
inline constexpr std::string_view kMapComment = "comment";
inline constexpr std::string_view kMapMessage = "message";
inline constexpr std::string_view kMapSlide = "slide";

// The prefix of a custom model's step and map kind ("custom:TABLE").
inline constexpr std::string_view kCustomPrefix = "custom:";

// The map kind of a step's entries.
std::string map_kind_of(const StepFacts& step);

// The label of a kind of the migration map among `steps`: "文章", "分类",
// "单页", "友情链接", "自定义模型 TABLE" ...; the kind itself when unknown.
std::string map_kind_label(std::string_view kind, std::span<const StepFacts> steps = standard_steps());

// The facts of a step by its name, or of a map kind, among `steps`; a custom
// model's ("custom:TABLE") are those of the part custom. Nothing when unknown.
const StepFacts* step_named(std::string_view name, std::span<const StepFacts> steps = standard_steps());
const StepFacts* step_of_map_kind(std::string_view kind, std::span<const StepFacts> steps = standard_steps());

}  // namespace dede::step_kinds
