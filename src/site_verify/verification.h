#pragma once
// The verification of a migrated site and its report: the DedeCMS site
// compared with the target through the migration map, as plain data (per
// category, per kind, per item with its reason); the HTML page and the CSV
// are two renderings of it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site_run/site_run.h"
#include "step_kinds/step_kinds.h"

namespace dede::site_verify {

// Why a listed item is not in the target (or not as it was).
enum class MissingReason {
    not_published,
    no_addon_row,
    category_without_code,
    write_failed,
    not_reached,  // a run stopped before it came to the item
    value_cut,
    id_conflict,       // a NuvokCMS row outside the migration map holds the item's id
    changed_in_nuvok,  // migrated, and changed in NuvokCMS since: not missing, only named
    // The map names a row that the run wrote from a DedeCMS row that is gone
    // since; its NuvokCMS row stays. Listed, but not counted as missing.
    deleted_in_dede,
    // Changed in DedeCMS and in NuvokCMS since: the update kept NuvokCMS's
    // version. Not missing, but the site is not current.
    both_changed,
    // Migrated, then deleted in NuvokCMS, and left deleted: missing, but no run writes it again unasked.
    deleted_in_nuvok,
    update_failed,  // its update was refused: the older version stays
    // Migrated, then withdrawn in DedeCMS (unpublished, its addon row gone):
    // hidden in NuvokCMS; still shown (the site is not current); or still
    // shown because the profile asks only to name such items.
    withdrawn_hidden,
    withdrawn_shown,
    withdrawn_named,
    // No step of the run takes its kind: a special, a part or a custom model
    // the profile leaves out (the detail says which).
    kind_not_migrated,
    item_not_migrated,  // a tag whose item is not in the target
    // Migrated, but NuvokCMS removes tags of its body when it shows it (an
    // embedded video, a script): not missing, only named with the tags.
    tags_stripped,
    // Written beside a row of NuvokCMS's own with the same code, name or title
    // (a category under another code, a page or link as a row of its own),
    // which stays untouched: named with both, not missing.
    beside_nuvok_own,
    // Migrated with a caveat the detail says (a member who must reset the
    // password): not missing, only named.
    needs_attention,
};

struct MissingItem {
    std::string kind;  // "articles", "images" ...
    std::int64_t id = 0;
    std::int64_t category = 0;  // DedeCMS category id
    std::string title;
    MissingReason reason = MissingReason::write_failed;
    std::string detail;  // the database's error, the cut columns, or the two rows of the same name
};

struct CategoryCheck {
    std::int64_t dede_id = 0;
    std::string name;
    std::string kind;
    std::string code;  // the NuvokCMS code its items go to
    std::int64_t listed =
        0;  // items the run should move (published, with their addon row, of a kind it takes)
    std::int64_t in_target = 0;  // of those, items found under its code
    std::int64_t all = 0;        // every archive of the kind in the category
};

struct KindTotal {
    std::string kind;
    std::string label;  // "文章" ...
    std::int64_t listed = 0;
    std::int64_t in_target = 0;
    std::int64_t all = 0;  // every archive of the kind in DedeCMS
};

// A count beside the content kinds (categories, single pages, tags, links), from the run.
struct OtherTotal {
    std::string step;  // the step's name, the kind of its rows in the missing items
    std::string label;
    std::int64_t listed = 0;
    std::int64_t in_target = 0;  // written or already there
    // Not written for a reason of DedeCMS's own (a tag of an item that is not migrated).
    std::int64_t left_out = 0;
};

struct Verification {
    std::string error;  // set when a database could not be read; the rest is then empty
    // The report's header: the program's version, when the run (or the
    // verification alone) started and ended, and the run's log file.
    std::string version, started, ended;
    double seconds = 0;
    std::filesystem::path log;
    std::string stopped;  // the stopped run's message, which says how to continue
    // The run's rows whose DedeCMS values changed since they were written and
    // that it left as they are (no update asked): the new site is not current.
    std::int64_t not_updated = 0;
    // The run's steps whose DedeCMS table the source would not read, with its words.
    std::vector<site_migration::RunResult::Unread> unread;
    std::vector<OtherTotal> others;
    std::vector<CategoryCheck> categories;
    std::vector<KindTotal> totals;
    std::vector<MissingItem> missing;
    std::optional<site_files::FilesReport> files;  // the run's files step, when it ran
    std::optional<site_urls::UrlsReport> urls;     // the run's step "网址", when it ran
    // What the backup the site was read from lacked (the profile allowed it).
    std::vector<std::string> backup_gaps;

    // Every listed item is in the target, every other row the run handled
    // was written or left out for a reason, no value was cut and every table was read.
    [[nodiscard]] bool complete() const;
    // Complete, and no row left behind DedeCMS's changes: none un-updated, in
    // conflict, failed to update, or withdrawn in DedeCMS and still shown.
    [[nodiscard]] bool current() const;
    // Items that are listed but not in the target, or were cut.
    std::int64_t missing_listed() const;
    // Every archive of DedeCMS, and of those the ones in the target.
    std::int64_t archives() const;
    std::int64_t archives_in_target() const;
    std::int64_t count(MissingReason reason) const;
    // Rows in the target that are not as DedeCMS has them now, though an
    // update ran or was asked for: in conflict, failed to update, withdrawn and shown.
    std::int64_t behind() const;
    // Every file is in the NuvokCMS root (true when the files step did not run).
    [[nodiscard]] bool files_complete() const;
    // The label of a kind's name ("articles" -> "文章"), the name when unknown.
    std::string kind_label(const std::string& kind) const;
};

// Compares the DedeCMS site with the target. `run`, when given, adds the
// reasons only the run knows (the database's error, the cut columns) and
// its files step.
// `steps` are the facts of the run's step table.
[[nodiscard]] Verification verify_site(
    const site_profile::SiteProfile& profile, const site_migration::RunResult* run = nullptr,
    std::span<const step_kinds::StepFacts> steps = step_kinds::standard_steps());

// The report beside the target (or in `folder`): one self-contained HTML page
// and a CSV of the missing items, with a CSV of the files when the files step ran
// and the redirect files when the step "网址" ran. Gives the HTML page's
// path; empty when the files could not be written (`error` says why).
std::filesystem::path write_verification_report(const site_profile::SiteProfile& profile,
                                                const Verification& verification,
                                                const std::filesystem::path& folder, std::string& error);

// The folder a report goes to when no folder is given: beside the SQLite
// file, or the current folder for a MySQL target.
std::filesystem::path default_report_folder(const site_profile::SiteProfile& profile);

// The source and the target in a few words (never a password), for the
// report's header and the log's.
std::string source_name(const site_profile::SiteProfile& profile);
std::string target_name(const site_profile::SiteProfile& profile);
// The report's page in `folder`.
std::filesystem::path report_page(const std::filesystem::path& folder);

// A few lines for the end of a run: totals per kind, what is missing and
// why, and last the verdict: of the content and the files, or of the files
// alone when `files_last` (`dede2nuvok files`).
std::string verification_summary(const Verification& verification, bool files_last = false);

// The verdict, one line without its end: the summary's last line, the
// report's headline.
std::string verification_verdict(const Verification& verification, bool files_last = false);

std::string_view reason_text(MissingReason reason);

}  // namespace dede::site_verify
