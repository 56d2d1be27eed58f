#include "convert_app/batch_conversion.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/text.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/rule_primitives.h"
#include "convert_rules/search_list.h"

namespace dede {
namespace {

constexpr std::string_view kPcFolder = "jieguo_PC";
constexpr std::string_view kMobileFolder = "jieguo_M";

std::string with_separator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string_view file_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Bytes from `pos` that belong to one character: a lead byte and the
// continuation bytes it announces, as many of them as follow it. A byte that
// continues nothing is a character of its own, so a NUL or EOF byte is never
// taken as part of the character before it.
std::size_t character_length(std::string_view bytes, std::size_t pos) {
    const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(bytes[pos]));
    std::size_t taken = 1;
    while (taken < length && pos + taken < bytes.size() &&
           (static_cast<unsigned char>(bytes[pos + taken]) & 0xC0) == 0x80)
        ++taken;
    return taken;
}

// The text ends at the first NUL or EOF byte that begins a character; a
// character cut short by the NUL is left out with it.
std::string_view text_part(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size() && bytes[pos] != '\0' && bytes[pos] != '\x1A') {
        const std::size_t length = character_length(bytes, pos);
        const bool cut_by_nul = length < utf8_sequence_length(static_cast<unsigned char>(bytes[pos])) &&
                                pos + length < bytes.size() && bytes[pos + length] == '\0';
        if (cut_by_nul) break;
        pos += length;
    }
    return bytes.substr(0, pos);
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(file);
}

// Search-result pages get their list blocks converted before the general
// rules, which would otherwise treat them as category lists.
std::string convert_template_text(std::string_view path, const std::string& text) {
    const bool mobile = is_mobile_template_path(path);
    const std::string base = base_name(path);
    if (mobile) {
        return convert_mobile_template(base == "search_m" ? convert_mobile_search_list(text) : text, false);
    }
    return convert_pc_template(base == "search" ? convert_pc_search_list(text) : text, false);
}

}  // namespace

std::vector<std::string> list_folder_files(const std::string& folder) {
    const std::string prefix = with_separator(folder);
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(prefix, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code kind_error;
        if (entry->is_directory(kind_error)) continue;
        files.push_back(prefix + entry->path().filename().string());
    }
    return files;
}

void create_result_folders(const std::string& out_dir) {
    for (std::string_view name : {kPcFolder, kMobileFolder}) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(out_dir) / name, ignored);
    }
}

std::string result_folders_message(const std::string& out_dir) {
    constexpr char kSeparator = std::filesystem::path::preferred_separator;
    std::string text = "转换结果保存在" + out_dir;
    text += kSeparator;
    text += kPcFolder;
    text += kSeparator;
    text += "和";
    text += kSeparator;
    text += kMobileFolder;
    text += kSeparator;
    text += "中";
    return text;
}

bool is_mobile_template_path(std::string_view path) { return path.find("_m.htm") != std::string_view::npos; }

std::string base_name(std::string_view path) {
    const std::string_view name = file_name(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

std::string result_path(std::string_view path, const std::string& out_dir) {
    if (!is_mobile_template_path(path)) {
        return with_separator(out_dir) + std::string(kPcFolder) + "/" + base_name(path) + ".html";
    }
    const std::string mobile =
        with_separator(out_dir) + std::string(kMobileFolder) + "/" + base_name(path) + ".html";
    return replace_all_literal(mobile, "_m.html", ".html", CaseMode::sensitive);
}

std::string decode_template_bytes(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return is_valid_utf8(bytes) ? std::string(bytes) : gbk_to_utf8(bytes);
}

std::string read_template_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return decode_template_bytes(text_part(bytes));
}

std::vector<BatchResult> convert_files(const std::vector<std::string>& files, const std::string& out_dir) {
    create_result_folders(out_dir);
    std::vector<BatchResult> results;
    for (const std::string& source : files) {
        const std::string target = result_path(source, out_dir);
        const bool written = write_file(target, convert_template_text(source, read_template_file(source)));
        results.push_back({source, target, written});
    }
    return results;
}

}  // namespace dede
