#include "convert_app/folder_conversion.h"

#include <filesystem>

#include "common/file_bytes.h"
#include "common/safe_file.h"
#include "convert_app/batch_conversion.h"
#include "convert_app/converter_controls.h"
#include "convert_app/leftover_report.h"

namespace dede {
namespace {

std::string_view passed_over_reason(BatchOutcome outcome) {
    switch (outcome) {
        case BatchOutcome::not_regular_file:
            return "跳过（不是普通文件）：";
        case BatchOutcome::symbolic_link:
            return "跳过（符号链接）：";
        case BatchOutcome::unreadable:
            return "跳过（无法读取）：";
        case BatchOutcome::not_text:
            return "跳过（不是文本文件）：";
        case BatchOutcome::not_written:
            return "无法写入：";
        case BatchOutcome::converted:
        case BatchOutcome::copied:
            break;
    }
    return {};
}

// The final message: where the results are, then a line per file passed
// over and, when the rules left tags for the hand or a theme tree's files
// were copied, the totals and, for leftovers, the report.
std::string final_message(const std::vector<BatchResult>& results, const std::string& program_dir,
                          const BatchRun& run) {
    std::string text = result_folders_message(program_dir);
    for (const BatchResult& result : results) {
        if (result.written()) continue;
        text += "\n" + std::string(passed_over_reason(result.outcome)) +
                (result.skipped() ? result.source_path : result.result_path);
    }
    const BatchTotals totals = batch_totals(results);
    const std::filesystem::path report = std::filesystem::path(program_dir) / kLeftoverReportName;
    std::error_code ignored;
    if (totals.count == 0) {
        // A report of an earlier run would describe results that are gone.
        std::filesystem::remove(report, ignored);
        return totals.copied == 0 ? text : text + "\n" + batch_totals_text(totals);
    }
    text += "\n" + batch_totals_text(totals);
    std::string why;
    if (write_file_safely(report, leftover_html(results, run), why)) {
        text += "，报告：" + report.string();
    } else {
        text += "，报告无法写入：" + report.string();
    }
    return text;
}

}  // namespace

void choose_source_folder(Form& form) {
    const std::string folder = form.choose_folder("请选择文件夹").value_or("");
    form.set_text(converter::kFolderBox, folder);
    if (folder.empty()) return;
    list_source_folder(form);
}

void list_source_folder(Form& form) {
    const std::string folder = form.text(converter::kFolderBox);
    if (folder.empty()) return;
    form.set_list_items(converter::kFileList, {});
    form.process_events();
    form.set_list_items(converter::kFileList,
                        list_folder_files(folder, form.is_checked(converter::kSubfoldersBox)));
}

void convert_folder(Form& form, const std::string& program_dir) {
    // The result folders are made before anything else, even when the run
    // stops at the check below; one that cannot be made shows as each
    // file's failed write.
    static_cast<void>(create_result_folders(program_dir));
    const std::string folder = form.text(converter::kFolderBox);
    if (folder.empty()) {
        form.message("请先设置打开文件目录");
        return;
    }
    const ThemeTree tree{folder, form.is_checked(converter::kSubfoldersBox)};
    const BatchRun run = batch_run_now(folder);
    const std::vector<BatchResult> results = convert_files(form.list_items(converter::kFileList), program_dir,
                                                           tree, {form.is_checked(converter::kCompleteBox)});
    form.message(final_message(results, program_dir, run));
    form.open_folder(program_dir);
}

}  // namespace dede
