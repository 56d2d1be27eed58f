#pragma once
// What the page "整站迁移" says about a run: the progress line, the share of
// the whole run done, and the message at its end.

#include <filesystem>
#include <string>

#include "site_run/site_run.h"
#include "site_verify/verification.h"

namespace dede::site_page {

// "NUVOKCMS SQLITE" or "NUVOKCMS MYSQL": the target as the page names it.
std::string target_name(site_profile::TargetKind kind);

// "第2/10步 文章：1200/5000，每秒850条，剩余约5秒"
std::string progress_line(const site_migration::Progress& progress);

// The whole run's progress in thousandths: the share of the time gone, once
// the run knows its time left (which counts the rows of the steps to come, the
// detail URLs' and the addresses' too); until then, the finished steps plus
// the share of the current one.
int progress_permille(const site_migration::Progress& progress, double elapsed_seconds = -1);

// The counts of a run: "写入N条，已存在M条，失败K条".
std::string run_counts(const site_migration::RunResult& result);

// How a run ended, for its message box. `verification` is null when the run
// was refused (nothing written, nothing to check); `stop_clicked`: the user
// stopped it, rather than a lost connection; `fresh_cleared`: the tick of a
// fresh start was taken off, so that going on does not empty again.
struct RunEnding {
    const site_verify::Verification* verification = nullptr;
    std::string report_error;
    std::filesystem::path report;  // the report written, the redirect files beside it
    bool stop_clicked = false;
    bool fresh_cleared = false;
};

// The message box at the end of a run.
std::string end_message(const site_migration::RunResult& result, const RunEnding& ending);

}  // namespace dede::site_page
