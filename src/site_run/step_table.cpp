/*
 * Holds the table of step kinds and turns it into the list of steps for one run. Each row pairs a
 * kind's facts with a function that returns its steps. planned_steps() calls these functions in
 * table order and joins what they return, so the order of the rows is the order of the run.
 * Whether a kind yields any step depends on the profile's options, the run's context or the site's
 * categories, read through the helpers.
 */
#include "site_run/step_table.h"

#include "site_run/steps/keyed_rows.h"
#include "site_run/steps/steps.h"
#include "source/row_fillers.h"

namespace dede::site_migration {

namespace {

using step_kinds::Part;

// The name must be one step_named() knows, since its result is dereferenced at once.
const step_kinds::StepFacts& facts(std::string_view name) { return *step_kinds::step_named(name); }

// A step of its own when the profile's part asks for it (and `also` holds).
StepKind::Steps when_asked(Step (*make)(StepHelpers&), bool (*also)(const StepHelpers&) = nullptr) {
    // A kind without a part counts as asked for, and `also` can only narrow the choice. Both are
    // tested before `make` is called, so a step left out is never built.
    return [make, also](StepHelpers& helpers, const StepKind& kind) {
        std::vector<Step> steps;
        if ((!kind.facts.part || runs(helpers.options(), *kind.facts.part)) && (!also || also(helpers)))
            steps.push_back(make(helpers));
        return steps;
    };
}

// One step per content kind of the site's categories under this kind's name
// (a custom model's: one per model).
std::vector<Step> content_steps(StepHelpers& helpers, const StepKind& kind) {
    std::vector<Step> steps;
    for (const ContentKind& content : helpers.site().content_kinds()) {
        const bool custom = content.name.starts_with(step_kinds::kCustomPrefix);
        // The row whose part is custom takes every content kind with the custom prefix; the others
        // match by exact name. Two custom models thus give two steps from one row, and a kind the
        // site lacks gives none.
        if (custom ? kind.facts.part == Part::custom : content.name == kind.facts.name)
            steps.push_back(content_step(helpers, content));
    }
    return steps;
}

}  // namespace

const std::vector<StepKind>& standard_step_kinds() {
    // Built once, on the first call, and kept, so references and spans to it stay valid. The rows
    // hold no state of a run: the helpers come in as an argument.
    static const std::vector<StepKind> kinds{
        {facts("categories"), when_asked(categories_step)},
        {facts("articles"), content_steps, &kArticleSource},
        {facts("images"), content_steps, &kImageSetSource},
        {facts("software"), content_steps, &kSoftwareSource},
        {facts("products"), content_steps, &kProductSource},
        {facts("specials"), content_steps, &kSpecialSource},
        {facts("custom"), content_steps},
        {facts("fields"), when_asked(fields_step)},
        {facts("field-values"), when_asked(field_values_step)},
        {facts("pages"), when_asked(pages_step)},
        {facts("tags"), when_asked(tags_step)},
        {facts("links"), when_asked(links_step)},
        {facts("labels"), when_asked(labels_step)},
        {facts("ad-labels"), when_asked(ad_labels_step)},
        {facts("settings"), when_asked(settings_step)},
        {facts("member_groups"),
         when_asked(member_groups_step, [](const StepHelpers& r) { return has_table(r, "arcrank"); })},
        {facts("members"),
         when_asked(members_step, [](const StepHelpers& r) { return has_table(r, "member"); })},
        {facts("comments"),
         when_asked(comments_step, [](const StepHelpers& r) { return has_table(r, "feedback"); })},
        {facts("guestbook"),
         when_asked(guestbook_step, [](const StepHelpers& r) { return has_table(r, "guestbook"); })},
        {facts("urls"),
         when_asked(detail_urls_step, [](const StepHelpers& r) { return !r.options().url_pattern.empty(); })},
        {facts("slides"), when_asked(slides_step, flagged_documents)},
        // Its total is known once the rows have been read.
        {facts("files"),
         when_asked(files_step, [](const StepHelpers& r) { return r.context().files != nullptr; })},
        {facts("addresses"),
         when_asked(addresses_step,
                    [](const StepHelpers& r) { return r.context().profile.urls.has_value(); })},
    };
    return kinds;
}

// Copies the facts in the order of the kinds.
std::vector<step_kinds::StepFacts> facts_of(std::span<const StepKind> kinds) {
    std::vector<step_kinds::StepFacts> all;
    for (const StepKind& kind : kinds) all.push_back(kind.facts);
    return all;
}

std::vector<Step> planned_steps(StepHelpers& helpers, std::span<const StepKind> kinds) {
    std::vector<Step> planned;
    for (const StepKind& kind : kinds) {
        // The kind is passed to its own function because content_steps() serves several rows and
        // needs the facts to know which one it is working for.
        for (Step& step : kind.steps(helpers, kind)) {
            // A step that brings its own name keeps its label too, even an empty one, so steps
            // made from one row can stay distinct.
            if (step.name.empty()) {
                step.name = kind.facts.name;
                step.label = kind.facts.label;
            }
            planned.push_back(std::move(step));
        }
    }
    return planned;
}

}  // namespace dede::site_migration
