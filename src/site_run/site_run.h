#pragma once
// The whole-site migration as one call: settings from a site profile in,
// progress through a callback, a stop flag checked between rows, and the
// run's result as plain data (the verification's: site_verify/). No Qt: the command
// line prints the progress, a window page shows it from a worker thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "site_files/files_report.h"
#include "site_profile/site_profile.h"
#include "site_urls/site_urls.h"
#include "step_kinds/step_kinds.h"

namespace dede {
class ExecutionLog;
}

namespace dede::site_migration {

struct StepKind;

struct RunSettings {
    site_profile::SiteProfile profile;
    bool fresh = false;              // reset the category and content tables first
    bool dry_run = false;            // connect and count, write nothing
    std::int64_t batch_size = 1000;  // items per source batch
    // Items per tags batch. The tag table has no index on its item ids, so
    // the server reads it whole for every batch: large batches keep those
    // reads few, while one batch's tags (a few an item) stay small.
    std::int64_t tag_batch_items = 20000;
    // Off only to measure what the migration map costs (the benchmark): rows
    // are written without their entries, and resume cannot recognise them.
    bool write_map = true;
    // Also rewrite the rows whose DedeCMS values changed since they were written.
    bool update = false;
    // With `update`: DedeCMS's values also replace a row edited in NuvokCMS
    // since the run wrote it (otherwise NuvokCMS's edit stays, named "两边都已修改").
    bool force = false;
    // With `update`: a row deleted in NuvokCMS since the run wrote it is
    // written again (otherwise it stays deleted, named "NUVOKCMS中已删除").
    bool restore = false;
    // How a stopped run is continued when it is not by the same command
    // (after a fresh start, the command without it); empty: the same command.
    std::string resume_command{};
    // The step table; the standard one when null (a test's adds a step of its own).
    const std::vector<StepKind>* steps = nullptr;
};

// One step of the run (categories, articles, one custom model ...).
struct StepProgress {
    std::string name;        // "categories", "articles", "custom:dede_addonxxx" ...
    std::string label;       // the step's caption for people, e.g. "文章"
    std::int64_t total = 0;  // what the step will handle, counted before writing
    // Handled so far: written + updated + already there + failed + rows awaiting their commit.
    std::int64_t done = 0;
    std::int64_t written = 0;  // committed
    std::int64_t already_there = 0;
    std::int64_t failed = 0;  // the database refused the row, or it was left unwritten
    double rows_per_second = 0;
    double seconds_left = -1;  // -1 while unknown
    bool finished = false;
    std::int64_t updated = 0;  // rewritten in place from changed DedeCMS values, committed
    std::int64_t changed = 0;  // of those already there, whose DedeCMS values changed since (no update asked)
    // Of those already there, changed in DedeCMS and in NuvokCMS: NuvokCMS's version kept.
    std::int64_t both_changed = 0;
    // Of those updated, rows edited in NuvokCMS whose edit DedeCMS's values replaced (forced).
    std::int64_t replaced = 0;
    // Of those already there, rows deleted in NuvokCMS since the run wrote them, left deleted.
    std::int64_t deleted_in_nuvok = 0;
    // Items withdrawn in DedeCMS (unpublished, their addon row gone) hidden in NuvokCMS now.
    std::int64_t withdrawn = 0;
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
    target_busy,                // another run is writing the target
    lock_lost,                  // the run's lock was taken from it while it wrote
    other_site,                 // the target's migration map is another DedeCMS site's
    source_emptied,             // the DedeCMS tables are there but hold no rows, and the map has entries
    target_table_missing,       // a table a fresh start makes is missing; `error` names it
};

// An item the run could not write as it is, with the database's words.
// A row the run left as NuvokCMS has it, though DedeCMS says otherwise.
enum class LeftToNuvok {
    no,
    both_changed,      // changed in DedeCMS and in NuvokCMS: NuvokCMS's version kept
    deleted_in_nuvok,  // deleted in NuvokCMS: not written again
};

struct WriteProblem {
    std::string kind;  // the step's name
    std::int64_t id = 0;
    bool written = false;  // false: the database refused it
    std::string error;     // the database's error, when refused; the two sides' fingerprints, when left
    std::vector<std::string> columns;  // the columns MySQL cut, when written
    bool update = false;               // a rewrite of a row already there (its older version stays)
    LeftToNuvok left = LeftToNuvok::no;
    // Written beside a row of NuvokCMS's own with its code, name or title;
    // `error` names both.
    bool beside_own = false;
    // A row written with a caveat the report names (a member without a
    // usable password): the caveat is `error`, the item's name this.
    std::string title{};
};

// What a dry run finds the run would leave out of one content kind.
struct LeftOut {
    std::string label;  // "文章" ...
    std::int64_t not_published = 0;
    std::int64_t no_addon_row = 0;
    std::int64_t category_without_code = 0;
};

struct RunResult {
    RunOutcome outcome = RunOutcome::completed;
    std::string message;  // why it stopped or was refused; empty when completed
    RunReason reason = RunReason::other;
    std::string error;  // the database's words, for a lost or unreadable database
    std::vector<StepProgress> steps;
    std::vector<WriteProblem> problems;
    std::optional<site_files::FilesReport>
        files;                                  // with the profile's [files] table, when the files step ran
    std::optional<site_urls::UrlsReport> urls;  // with the profile's [urls] table, when the step "网址" ran
    std::vector<LeftOut> left_out;              // a dry run's
    // Steps left out because the source server would not read their DedeCMS
    // table (missing, crashed), with its words, which name the table; the
    // other steps still ran.
    struct Unread {
        std::string label;
        std::string error;
    };
    std::vector<Unread> unread;
    std::string started, ended;  // standard_time_text
    double seconds = 0;
    std::string source_version, target_version;  // the servers', as they name themselves
    // Said once, when the run gave a map of an earlier version (its entries
    // naming no DedeCMS site) to its own site.
    std::string map_note;

    // Rows written, the tags and detail URLs set included.
    std::int64_t written() const;
    std::int64_t updated() const;
    std::int64_t changed() const;
    std::int64_t both_changed() const;
    std::int64_t replaced() const;
    std::int64_t deleted_in_nuvok() const;
    std::int64_t withdrawn() const;
    // Rewrites of rows already there that the database refused.
    std::int64_t failed_updates() const;
    // Items written (categories, content, pages, links), apart from the tags
    // and detail URLs set on them, which are no items of their own.
    std::int64_t items_written() const;
    std::int64_t written_by(std::string_view step) const;
};

// "写入 N 项（分类 a，文章 b …）" and the tags and detail URLs set, one line each.
std::string written_summary(const RunResult& result);
// The rows the run left as NuvokCMS has them or could not update, a line
// each kind: "两边都已修改的 N 条…", "NUVOKCMS中已删除的 N 条…", and those it
// hid or replaced; empty when there are none.
std::string left_to_nuvok_summary(const RunResult& result);

// Runs the migration the profile describes. `stop` is read between rows: set
// it from any thread to end the run within a second, with what was written
// committed. Log lines are those of the buttons, in `log`.
[[nodiscard]] RunResult run_site_migration(const RunSettings& settings, const std::atomic<bool>& stop,
                                           const ProgressCallback& progress, ExecutionLog& log);

// The rows a fresh start removes: those of the category and content tables
// (a missing table has none).
struct FreshStartRows {
    std::int64_t categories = 0;
    std::int64_t items = 0;
};
// Nothing when the target cannot be opened or read; `error` says why.
[[nodiscard]] std::optional<FreshStartRows> rows_a_fresh_start_removes(
    const site_profile::TargetProfile& target, std::string& error);
}  // namespace dede::site_migration
