/*
 * Takes the report of collected addresses, transfers its files and counts each outcome on the
 * tracker. The caller must have set the context's address collector and the profile's files table,
 * as both are dereferenced unchecked.
 */
#include "site_run/files_run.h"

#include "site_files/file_addresses.h"
#include "site_files/files_step.h"
#include "site_run/step_tracker.h"
#include "target_rows/target_writer.h"

using namespace dede::site_files;

namespace dede::site_migration {

std::string files_stopped_message(const RunContext& context) {
    return "已停止：已写入的数据和已复制的文件都已保存，" + resume_advice(context) + "。";
}

bool run_files_step(RunContext& context, StepTracker& tracker) {
    // The rows are committed before the files are looked at; a commit that
    // failed fails its rows, which the step before counted.
    (void)context.target.commit();
    FileAddresses& addresses = *context.files;
    // The report is placed in the run's result first and filled there, so a stop keeps the
    // outcomes reached so far.
    FilesReport& report = context.result.files.emplace(addresses.take_report());
    tracker.set_total(static_cast<std::int64_t>(report.files.size()));
    transfer_files(*context.profile.files, addresses.old_addresses(), report, context.stop,
                   [&tracker](FileOutcome outcome) {
                       switch (outcome) {
                           case FileOutcome::copied:
                           case FileOutcome::replaced:
                           case FileOutcome::downloaded:
                               return tracker.add_written();
                           case FileOutcome::already_there:
                               return tracker.add_already_there();
                           // Any outcome not named above counts as failed, including one added to
                           // the enum later.
                           default:
                               return tracker.add_failed();
                       }
                   });
    // A transfer that ended with an error also returns true: its error stays in the report, and
    // false is kept for a stop.
    if (report.finished || !report.error.empty()) return true;
    context.result.outcome = RunOutcome::stopped;
    // Message and reason are set together, and only when no earlier step has left a message.
    if (context.result.message.empty()) {
        context.result.message = files_stopped_message(context);
        context.result.reason = RunReason::stop_requested;
    }
    return false;
}

}  // namespace dede::site_migration
