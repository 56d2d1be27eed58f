/*
 * Runs the converter on the arguments and streams passed in and returns the exit status: 0, 1 for
 * a failure while working, 2 for arguments it refuses. parse settles the arguments before anything
 * is read or written; run_command_line then hands the options to run_text_command, which converts
 * one text to `out`, or to run_batch, which converts a folder into the result folders. Failures
 * are told on `err`, and a run that gets through ends in finish, which checks that the output
 * arrived.
 */
#include "convert_app/command_line.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>

#include "common/file_bytes.h"
#include "common/safe_file.h"
#include "convert_app/batch_conversion.h"
#include "convert_app/category_templates.h"
#include "convert_app/leftover_report.h"
#include "convert_rules/leftover_scan.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"

namespace dede {
namespace {

constexpr int kUsageError = 2;
constexpr const char* kUsage =
    "usage: dede_tpl_convert convert --pc|--mobile [--slides] [--no-complete] [--report] [FILE] | "
    "search --pc|--mobile [--report] [FILE] | "
    "batch DIR [--out OUTDIR] [--recursive] [--no-complete] [--report FILE] [--categories CSV]\n";

struct Options {
    std::string command;
    // Unset until --pc or --mobile is seen, which lets parse refuse both a missing choice and a
    // second one.
    std::optional<bool> mobile;
    bool slides = false;
    bool complete = true;                    // convert, batch: the completing stage
    bool report = false;                     // convert, search: leftovers on standard error
    bool recursive = false;                  // batch: subfolders too
    std::optional<std::string> out_dir;      // batch
    std::optional<std::string> report_file;  // batch: leftovers as CSV
    std::optional<std::string> categories;   // batch: the site's categories, as CSV
    std::vector<std::string> operands;
};

// Splits the arguments after the command; nullopt on anything the command
// does not take.
std::optional<Options> parse(const std::vector<std::string>& args) {
    if (args.empty()) return std::nullopt;
    Options options;
    options.command = args[0];
    const bool text_command = options.command == "convert" || options.command == "search";
    if (!text_command && options.command != "batch") return std::nullopt;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (text_command && (arg == "--pc" || arg == "--mobile")) {
            if (options.mobile) return std::nullopt;
            options.mobile = arg == "--mobile";
        } else if (options.command == "convert" && arg == "--slides") {
            options.slides = true;
        } else if (options.command != "search" && arg == "--no-complete") {
            options.complete = false;
        } else if (text_command && arg == "--report") {
            // Takes no value here, so in "convert --pc --report a.htm" the name is the operand;
            // for batch the next argument is the report file.
            options.report = true;
        } else if (options.command == "batch" && arg == "--out" && i + 1 < args.size() && !options.out_dir) {
            // The next argument is the value, whatever it looks like. A second --out, or one at
            // the end with no value, fails the condition above and falls through to the refusal of
            // unknown options; batch's --report and --categories work alike.
            options.out_dir = args[++i];
        } else if (options.command == "batch" && arg == "--report" && i + 1 < args.size() &&
                   !options.report_file) {
            options.report_file = args[++i];
        } else if (options.command == "batch" && arg == "--categories" && i + 1 < args.size() &&
                   !options.categories) {
            options.categories = args[++i];
        } else if (options.command == "batch" && arg == "--recursive") {
            options.recursive = true;
        } else if (arg.starts_with("--")) {
            return std::nullopt;
        } else {
            // A lone "-" gets here, as it lacks the second dash, and read_input takes it as
            // standard input.
            options.operands.push_back(arg);
        }
    }
    // A text command needs its rule set and takes at most one file, none meaning standard input;
    // batch needs exactly one folder.
    if (text_command && (!options.mobile || options.operands.size() > 1)) return std::nullopt;
    if (!text_command && options.operands.size() != 1) return std::nullopt;
    return options;
}

std::optional<std::string> read_input(const std::vector<std::string>& operands, std::istream& in) {
    if (operands.empty() || operands[0] == "-") {
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A folder opens but fails to read: it is refused like a missing file.
    std::error_code error;
    if (std::filesystem::is_directory(operands[0], error)) return std::nullopt;
    return read_file_bytes(operands[0]);
}

// Output that cannot be written (a full disk, a closed standard output) is a
// failure, not a silent loss.
int finish(std::ostream& out, std::ostream& err, int status) {
    // Flushing first brings a write error still hidden in the buffer into the stream's state; a
    // failed stream then turns even status 0 into 1.
    out.flush();
    if (out) return status;
    err << "dede_tpl_convert: cannot write standard output\n";
    return 1;
}

const char* skip_reason(BatchOutcome outcome) {
    switch (outcome) {
        case BatchOutcome::not_regular_file:
            return "not a regular file";
        case BatchOutcome::symbolic_link:
            return "symbolic link";
        case BatchOutcome::unreadable:
            return "cannot read it";
        // report_results deals with the other outcomes before it asks, so a new skipped outcome
        // needs its own case here or its line ends without a reason.
        default:
            return "";
    }
}

// One line per result written, a line on `err` for each one skipped or not
// written and for each result that replaced another; the number not written.
std::size_t report_results(const std::vector<BatchResult>& results, std::ostream& out, std::ostream& err) {
    std::size_t not_written = 0;
    for (const BatchResult& result : results) {
        if (result.written()) {
            out << result.source_path << " -> " << result.result_path << "\n";
        } else if (result.outcome == BatchOutcome::not_text) {
            // The window's own line, so both tell the user the same.
            err << "跳过（不是文本文件）：" << result.source_path << "\n";
        } else if (result.skipped()) {
            // not_text counts as skipped() too, so its branch has to stay above this one. What is
            // left for the last branch is not_written alone.
            err << "dede_tpl_convert: skipped " << result.source_path << ": " << skip_reason(result.outcome)
                << "\n";
        } else {
            ++not_written;
            err << "dede_tpl_convert: cannot write " << result.result_path << "\n";
        }
    }
    for (const ResultClash& clash : result_clashes(results)) {
        err << "dede_tpl_convert: warning: " << clash.earlier->source_path << " and "
            << clash.later->source_path << " both convert to " << clash.later->result_path
            << "; the result of " << clash.later->source_path << " is kept\n";
    }
    return not_written;
}

int run_text_command(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::optional<std::string> bytes = read_input(options.operands, in);
    if (!bytes) {
        err << "dede_tpl_convert: cannot read " << options.operands[0] << "\n";
        return 1;
    }
    const std::string text = decode_template_bytes(*bytes);
    const bool mobile = *options.mobile;
    const std::string converted =
        options.command == "search"
            ? (mobile ? convert_mobile_search_list(text) : convert_pc_search_list(text))
            : convert_template(text, mobile ? TemplateKind::mobile : TemplateKind::pc,
                               {options.slides, options.complete});
    out << converted;
    if (options.report) {
        // Lines and columns are those of the converted text, not of the input.
        for (const Leftover& leftover : find_leftovers(converted))
            err << leftover.line << ":" << leftover.column << ": " << leftover.text << "\n";
    }
    return finish(out, err, 0);
}

int run_batch(const Options& options, std::ostream& out, std::ostream& err, const std::string& program_dir) {
    const std::string& folder = options.operands[0];
    const std::string out_dir = options.out_dir.value_or(program_dir);
    // Made before DIR is checked, so a run that stops at an empty or wrong DIR can still leave the
    // result folders behind; a failure to make them is reported only after those checks.
    const bool folders_made = create_result_folders(out_dir);
    if (folder.empty()) {
        err << "请先设置打开文件目录\n";
        return 1;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        err << "dede_tpl_convert: not a folder: " << folder << "\n";
        return 1;
    }
    if (!folders_made) {
        err << "dede_tpl_convert: cannot create the result folders in " << out_dir << "\n";
        return 1;
    }
    // Has to live until the end of the function, since missing_templates returns pointers into it.
    // A categories file that is refused stops the run before a single file is converted.
    std::vector<SiteCategory> categories;
    if (options.categories) {
        const std::optional<std::string> csv = read_file_bytes(*options.categories);
        // Stands when the file could not be read; read_site_categories replaces it when it refuses
        // the content.
        std::string why = "cannot read it";
        std::optional<std::vector<SiteCategory>> read;
        if (csv) read = read_site_categories(*csv, why);
        if (!read) {
            err << "dede_tpl_convert: " << *options.categories << ": " << why << "\n";
            return 1;
        }
        categories = std::move(*read);
    }
    const BatchRun run = batch_run_now(folder);
    // The folder is both the list's source and the tree's root, so results keep their paths
    // relative to it and files that are not templates are copied.
    const std::vector<BatchResult> results =
        convert_files(list_folder_files(folder, options.recursive), out_dir, {folder, options.recursive},
                      {options.complete});
    const std::size_t not_written = report_results(results, out, err);
    const bool any_written =
        std::any_of(results.begin(), results.end(), [](const BatchResult& r) { return r.written(); });
    // Raised by results that cannot be written, a failed report or failed output; skipped files,
    // clashes and missing templates leave it at 0.
    int status = 0;
    if (not_written > 0) {
        err << "dede_tpl_convert: " << not_written << " of " << results.size()
            << " results could not be written\n";
        status = 1;
    }
    // With nothing to convert, or everything skipped, the line still appears; it is left out only
    // when writes failed and not one result was written.
    if (not_written == 0 || any_written) out << result_folders_message(out_dir) << "\n";
    out << batch_totals_text(batch_totals(results)) << "\n";
    // A category whose template the theme lacks shows an error page.
    for (const MissingTemplate& missing : missing_templates(categories, results))
        out << missing_template_line(missing) << "\n";
    std::string why;
    // Without --report the test stops at its first half and no report is written. A failed report
    // comes after the conversion, whose results stay in place.
    if (options.report_file && !write_file_safely(*options.report_file, leftover_csv(results, run), why)) {
        err << "dede_tpl_convert: " << why << "\n";
        status = 1;
    }
    return finish(out, err, status);
}

}  // namespace

int run_command_line(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                     std::ostream& err, const std::string& program_dir) {
    const std::optional<Options> options = parse(args);
    if (!options) {
        err << kUsage;
        return kUsageError;
    }
    if (options->command == "batch") return run_batch(*options, out, err, program_dir);
    return run_text_command(*options, in, out, err);
}

std::string program_directory(const char* argv0) {
    std::error_code error;
    // On Linux this link names the running program file, however it was started. Where it cannot
    // be read, argv0 is taken against the current directory instead, and a null argv0 as an empty
    // path.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) program = std::filesystem::absolute(argv0 == nullptr ? "" : argv0, error);
    return program.parent_path().string();
}

}  // namespace dede
