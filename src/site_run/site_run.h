#pragma once
// The whole-site migration as one call: settings from a site profile in,
// progress through a callback, a stop flag checked between rows, and the
// run's and the verification's results as plain data. No Qt: the command
// line prints the progress, a window page shows it from a worker thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "site_files/files_report.h"
#include "site_profile/site_profile.h"
#include "site_urls/site_urls.h"

namespace dede {
class ExecutionLog;
}

namespace dede::site_migration {

struct RunSettings {
    SiteProfile profile;
    bool fresh = false;              // reset the category and content tables first
    bool dry_run = false;            // connect and count, write nothing
    std::int64_t batch_size = 1000;  // items per source batch
    // Items per tags batch. The tag table has no index on its item ids, so
    // the server reads it whole for every batch: large batches keep those
    // reads few, while one batch's tags (a few an item) stay small.
    std::int64_t tag_batch_items = 20000;
};

// One step of the run (categories, articles, one custom model ...).
struct StepProgress {
    std::string name;        // "categories", "articles", "custom:dede_addonxxx" ...
    std::string label;       // the step's caption for people, e.g. "文章"
    std::int64_t total = 0;  // what the step will handle, counted before writing
    std::int64_t done = 0;   // handled so far: written + already there + failed + rows awaiting their commit
    std::int64_t written = 0;  // committed
    std::int64_t already_there = 0;
    std::int64_t failed = 0;  // the database refused the row, or it was left unwritten
    double rows_per_second = 0;
    double seconds_left = -1;  // -1 while unknown
    bool finished = false;
};

struct Progress {
    std::size_t step_index = 0;  // of `step_count`, from 0
    std::size_t step_count = 0;
    StepProgress step;
    double run_seconds_left = -1;  // the whole run's, at its pace so far; -1 while unknown
};

// Called on the run's thread when a step starts, after every row, and when
// it ends; keep it short (print, or post to a window, which should show at
// most a few updates a second).
using ProgressCallback = std::function<void(const Progress&)>;

enum class RunOutcome {
    completed,  // every step ran to its end (some rows may have failed)
    stopped,    // a stop request, or a lost connection that one retry did not mend
    refused,    // nothing was written: a target that cannot be opened, keep_ids off into a filled target
};

// Why a run stopped or was refused, for callers that tell it in their own
// words; `RunResult::message` tells it in the command line's.
enum class RunReason {
    other,                      // completed, or a reason the message alone tells
    stop_requested,             // the stop flag was set
    source_lost,                // the DedeCMS connection, after one more try
    target_lost,                // the NuvokCMS connection, after one more try
    target_unreadable,          // the NuvokCMS database did not answer a question (a missing table ...)
    filled_target_without_ids,  // keep_ids off, the target not empty, no fresh start
    target_table_missing,       // a table a fresh start makes is missing; `error` names it
};

// An item the run could not write as it is, with the database's words.
struct WriteProblem {
    std::string kind;  // the step's name
    std::int64_t id = 0;
    bool written = false;              // false: the database refused it
    std::string error;                 // the database's error, when refused
    std::vector<std::string> columns;  // the columns MySQL cut, when written
};

struct RunResult {
    RunOutcome outcome = RunOutcome::completed;
    std::string message;  // why it stopped or was refused; empty when completed
    RunReason reason = RunReason::other;
    std::string error;  // the database's words, for a lost or unreadable database
    std::vector<StepProgress> steps;
    std::vector<WriteProblem> problems;
    std::optional<FilesReport> files;  // with the profile's [files] table, when the files step ran
    std::optional<UrlsReport> urls;    // with the profile's [urls] table, when the step "网址" ran

    std::int64_t written() const;
};

// Runs the migration the profile describes. `stop` is read between rows: set
// it from any thread to end the run within a second, with what was written
// committed. Log lines are those of the buttons, in `log`.
RunResult run_site_migration(const RunSettings& settings, const std::atomic<bool>& stop,
                             const ProgressCallback& progress, ExecutionLog& log);

// The rows a fresh start removes: those of the category and content tables
// (a missing table has none).
struct FreshStartRows {
    std::int64_t categories = 0;
    std::int64_t items = 0;
};
// Nothing when the target cannot be opened or read; `error` says why.
std::optional<FreshStartRows> rows_a_fresh_start_removes(const TargetProfile& target, std::string& error);

// Why a listed item is not in the target (or not as it was).
enum class MissingReason {
    not_published,
    no_addon_row,
    category_without_code,
    write_failed,
    value_cut,
    id_conflict,  // a NuvokCMS row outside the migration map holds the item's id
};

struct MissingItem {
    std::string kind;  // "articles", "images" ...
    std::int64_t id = 0;
    std::int64_t category = 0;  // DedeCMS category id
    std::string title;
    MissingReason reason = MissingReason::write_failed;
    std::string detail;  // the database's error, or the cut columns
};

struct CategoryCheck {
    std::int64_t dede_id = 0;
    std::string name;
    std::string kind;
    std::string code;            // the NuvokCMS code its items go to
    std::int64_t listed = 0;     // items the queries list (published, with their addon row)
    std::int64_t in_target = 0;  // of those, items found under its code
};

struct KindTotal {
    std::string kind;
    std::string label;  // "文章" ...
    std::int64_t listed = 0;
    std::int64_t in_target = 0;
};

struct Verification {
    std::string error;  // set when a database could not be read; the rest is then empty
    std::vector<CategoryCheck> categories;
    std::vector<KindTotal> totals;
    std::vector<MissingItem> missing;
    std::optional<FilesReport> files;  // the run's files step, when it ran
    std::optional<UrlsReport> urls;    // the run's step "网址", when it ran

    // Every listed item is in the target and no value was cut.
    bool complete() const;
    // Items that are listed but not in the target, or were cut.
    std::int64_t missing_listed() const;
};

// Compares the DedeCMS site with the target. `run`, when given, adds the
// reasons only the run knows (the database's error, the cut columns) and
// its files step.
Verification verify_site(const SiteProfile& profile, const RunResult* run = nullptr);

// The report beside the target (or in `folder`): one self-contained HTML page
// and a CSV of the missing items, with a CSV of the files when the files step ran
// and the redirect files when the step "网址" ran. Gives the HTML page's
// path; empty when the files could not be written (`error` says why).
std::filesystem::path write_verification_report(const SiteProfile& profile, const Verification& verification,
                                                const std::filesystem::path& folder, std::string& error);

// The folder a report goes to when no folder is given: beside the SQLite
// file, or the current folder for a MySQL target.
std::filesystem::path default_report_folder(const SiteProfile& profile);

// A few lines for the end of a run: totals per kind, what is missing and why.
std::string verification_summary(const Verification& verification);

std::string_view reason_text(MissingReason reason);

}  // namespace dede::site_migration
