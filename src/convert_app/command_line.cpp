#include "convert_app/command_line.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "convert_app/batch_conversion.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"

namespace dede {
namespace {

constexpr int kUsageError = 2;
constexpr const char* kUsage =
    "usage: dede_tpl_convert convert --pc|--mobile [--slides] [FILE] | search --pc|--mobile [FILE] | "
    "batch DIR [--out OUTDIR]\n";

struct Options {
    std::string command;
    std::optional<bool> mobile;
    bool slides = false;
    std::optional<std::string> out_dir;
    std::vector<std::string> operands;
};

// Splits the arguments after the command; nullopt on anything the command
// does not take.
std::optional<Options> parse(const std::vector<std::string>& args) {
    if (args.empty()) return std::nullopt;
    Options options{args[0], std::nullopt, false, std::nullopt, {}};
    const bool text_command = options.command == "convert" || options.command == "search";
    if (!text_command && options.command != "batch") return std::nullopt;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (text_command && (arg == "--pc" || arg == "--mobile")) {
            if (options.mobile) return std::nullopt;
            options.mobile = arg == "--mobile";
        } else if (options.command == "convert" && arg == "--slides") {
            options.slides = true;
        } else if (options.command == "batch" && arg == "--out" && i + 1 < args.size() && !options.out_dir) {
            options.out_dir = args[++i];
        } else if (arg.starts_with("--")) {
            return std::nullopt;
        } else {
            options.operands.push_back(arg);
        }
    }
    if (text_command && (!options.mobile || options.operands.size() > 1)) return std::nullopt;
    if (!text_command && options.operands.size() != 1) return std::nullopt;
    return options;
}

std::optional<std::string> read_input(const std::vector<std::string>& operands, std::istream& in) {
    if (operands.empty() || operands[0] == "-") {
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::ifstream file(operands[0], std::ios::binary);
    if (!file) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int run_text_command(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::optional<std::string> bytes = read_input(options.operands, in);
    if (!bytes) {
        err << "dede_tpl_convert: cannot read " << options.operands[0] << "\n";
        return 1;
    }
    const std::string text = decode_template_bytes(*bytes);
    const bool mobile = *options.mobile;
    if (options.command == "search") {
        out << (mobile ? convert_mobile_search_list(text) : convert_pc_search_list(text));
    } else {
        out << (mobile ? convert_mobile_template(text, options.slides)
                       : convert_pc_template(text, options.slides));
    }
    return out ? 0 : 1;
}

int run_batch(const Options& options, std::ostream& out, std::ostream& err, const std::string& program_dir) {
    const std::string& folder = options.operands[0];
    const std::string out_dir = options.out_dir.value_or(program_dir);
    create_result_folders(out_dir);
    if (folder.empty()) {
        err << "请先设置打开文件目录\n";
        return 1;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        err << "dede_tpl_convert: not a folder: " << folder << "\n";
        return 1;
    }
    for (const BatchResult& result : convert_files(list_folder_files(folder), out_dir)) {
        if (result.written) {
            out << result.source_path << " -> " << result.result_path << "\n";
        } else {
            err << "dede_tpl_convert: cannot write " << result.result_path << "\n";
        }
    }
    out << result_folders_message(out_dir) << "\n";
    return 0;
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
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) program = std::filesystem::absolute(argv0 == nullptr ? "" : argv0, error);
    return program.parent_path().string();
}

}  // namespace dede
