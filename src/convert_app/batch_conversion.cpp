/*
 * Converts a batch of template files into a results folder and records what became of each one. A
 * source's name and its folder below the tree root decide between PC and mobile and give the
 * target path; then the kind of file decides whether it is read at all. Templates are cut at their
 * text end, decoded, converted and written, while the other files of a theme tree are copied.
 * Failures become outcomes in the results and do not stop the batch. The target path is worked out
 * before the source is examined, so a result names it even when nothing was written, and a later
 * pass finds results that share a path.
 */
#include "convert_app/batch_conversion.h"

#include <filesystem>
#include <map>

#include "common/file_bytes.h"
#include "common/text.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/rule_primitives.h"
#include "convert_rules/search_list.h"

namespace dede {
namespace {

constexpr std::string_view kPcFolder = "jieguo_PC";
constexpr std::string_view kMobileFolder = "jieguo_M";

// The empty test has to come first, since back() needs a character.
std::string with_separator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The result points into path, so it must not outlive it. A path that ends in a slash gives an
// empty name.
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
    // The first byte always counts, so a caller that adds the result moves on. pos must lie inside
    // bytes.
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
        // This runs on raw bytes, before decoding. With 41 E4 B8 00 only the 41 remains, because
        // E4 announces three bytes and the NUL comes after two. Before an EOF byte such a rest is
        // kept.
        const bool cut_by_nul = length < utf8_sequence_length(static_cast<unsigned char>(bytes[pos])) &&
                                pos + length < bytes.size() && bytes[pos + length] == '\0';
        if (cut_by_nul) break;
        pos += length;
    }
    return bytes.substr(0, pos);
}

// Search-result pages get their list blocks converted before the general
// rules, which would otherwise treat them as category lists.
std::string convert_template_text(std::string_view path, std::string_view subfolder, const std::string& text,
                                  bool complete) {
    const bool mobile = is_mobile_template_path(path, subfolder);
    // Folder and extension are gone here, and the comparisons below need the exact lower-case
    // name.
    const std::string base = base_name(path);
    const ConversionOptions options{false, complete};
    if (mobile) {
        return convert_template(base == "search_m" ? convert_mobile_search_list(text) : text,
                                TemplateKind::mobile, options);
    }
    return convert_template(base == "search" ? convert_pc_search_list(text) : text, TemplateKind::pc,
                            options);
}

bool is_mobile_folder(std::string_view name) {
    // The whole folder name has to match, in upper or lower case: WAP counts, wap2 does not.
    const std::string lower = ascii_lower(name);
    return lower == "m" || lower == "wap" || lower == "mobile";
}

// Where a listed file lies below the tree's root ("" for the root's own files).
std::string subfolder_of(const std::string& source, const ThemeTree& tree) {
    // Outside a tree there are no subfolders, so results go straight into the PC or mobile folder.
    if (!tree.recursive) return {};
    // Compares the paths as written, without asking the disk, so source and root have to be
    // spelled alike. Root t and source t/a/b.htm give a.
    const std::filesystem::path relative =
        std::filesystem::path(source).parent_path().lexically_relative(tree.root);
    const std::string text = relative.generic_string();
    // A dot means the root itself. A path that leads out of the root is treated the same way, so
    // that it cannot place results outside the result folder.
    return text == "." || text.starts_with("..") ? std::string() : text;
}

// Here the outcome converted means only that the file may be processed; convert_one replaces it
// when the file ends differently.
BatchOutcome source_kind(const std::string& source, const ThemeTree& tree) {
    std::error_code error;
    // symlink_status looks at the link itself, whereas status below follows it. Outside a tree
    // this test is skipped, so a link to a regular file is converted like the file.
    if (tree.recursive && std::filesystem::is_symlink(std::filesystem::symlink_status(source, error)))
        return BatchOutcome::symbolic_link;
    const std::filesystem::file_status status = std::filesystem::status(source, error);
    // A missing file and one whose status cannot be determined both fail this test.
    if (!std::filesystem::exists(status)) return BatchOutcome::unreadable;
    if (!std::filesystem::is_regular_file(status)) return BatchOutcome::not_regular_file;
    return BatchOutcome::converted;
}

// Always ends in a slash, so callers append the file name directly: out, mobile and skin give
// out/jieguo_M/skin/.
std::string result_folder(const std::string& out_dir, bool mobile, std::string_view subfolder) {
    std::string folder = with_separator(out_dir) + std::string(mobile ? kMobileFolder : kPcFolder) + "/";
    if (!subfolder.empty()) folder += std::string(subfolder) + "/";
    return folder;
}

// A theme tree's other file keeps its name, in the result folder that the
// templates of its folder go to.
std::string copy_path(std::string_view path, const std::string& out_dir, std::string_view subfolder) {
    const std::string_view name = file_name(path);
    // Only the folder part goes into the mobile test, so the file's own name cannot move it to the
    // mobile side.
    const std::string_view folder = path.substr(0, path.size() - name.size());
    return result_folder(out_dir, is_mobile_template_path(folder, subfolder), subfolder) + std::string(name);
}

void make_result_subfolder(const BatchResult& result) {
    // The error is dropped because the write or copy that follows fails too and is reported there.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(result.result_path).parent_path(), ignored);
}

BatchOutcome copy_outcome(CopyOutcome outcome) {
    switch (outcome) {
        case CopyOutcome::copied:
            return BatchOutcome::copied;
        case CopyOutcome::unreadable:
            return BatchOutcome::unreadable;
        case CopyOutcome::not_written:
            break;
    }
    // Reached for not_written, and for a value outside the enumeration.
    return BatchOutcome::not_written;
}

// Where a file of the batch goes: as today, or in a completed theme tree the
// NuvokCMS layout, under the names NuvokCMS looks for.
std::string batch_result_path(const std::string& source, const std::string& out_dir,
                              std::string_view subfolder, const ThemeTree& tree, BatchOptions options,
                              bool template_file) {
    if (options.complete && tree.recursive)
        return theme_result_path(source, out_dir, subfolder, template_file);
    if (!template_file) return copy_path(source, out_dir, subfolder);
    std::string path = result_path(source, out_dir, subfolder);
    if (!options.complete) return path;
    const std::string base = base_name(path);
    const std::string renamed = nuvokcms_file_name(base);
    return renamed == base ? path : path.substr(0, path.size() - base.size() - 5) + renamed + ".html";
}

BatchResult convert_one(const std::string& source, const std::string& out_dir, const ThemeTree& tree,
                        BatchOptions options) {
    const std::string subfolder = subfolder_of(source, tree);
    // Only a tree has assets. In a flat batch each file is treated as a template, whatever its
    // extension.
    const bool asset = tree.recursive && !is_template_name(source);
    BatchResult result{source,
                       batch_result_path(source, out_dir, subfolder, tree, options, !asset),
                       source_kind(source, tree),
                       {}};
    // Links, missing files and other unusual entries stop here, before anything is read or
    // created.
    if (result.outcome != BatchOutcome::converted) return result;
    if (asset) {
        make_result_subfolder(result);
        result.outcome = copy_outcome(copy_file_bytes(source, result.result_path));
        return result;
    }
    const std::optional<std::string> bytes = read_file_bytes(source);
    if (!bytes) {
        result.outcome = BatchOutcome::unreadable;
        return result;
    }
    if (!looks_like_text(*bytes)) {
        // In a flat batch a binary file is reported and nothing is written for it.
        if (!tree.recursive) {
            result.outcome = BatchOutcome::not_text;
            return result;
        }
        // In a tree it is part of the theme all the same: it goes as it is.
        result.result_path = batch_result_path(source, out_dir, subfolder, tree, options, false);
        // Has to come after the new path is set: in the completed layout a copied file lies
        // outside the html folder that templates go to.
        make_result_subfolder(result);
        result.outcome =
            write_file_bytes(result.result_path, *bytes) ? BatchOutcome::copied : BatchOutcome::not_written;
        return result;
    }
    // The end of the text is found in the raw bytes first, so whatever follows it has no say in
    // the choice between UTF-8 and GBK.
    const std::string converted =
        convert_template_text(source, subfolder, decode_template_bytes(text_part(*bytes)), options.complete);
    make_result_subfolder(result);
    if (!write_file_bytes(result.result_path, converted)) {
        result.outcome = BatchOutcome::not_written;
        return result;
    }
    // Searched only once the text is written, so copied and failed files carry an empty list.
    result.leftovers = find_leftovers(converted);
    return result;
}

}  // namespace

std::vector<std::string> list_folder_files(const std::string& folder, bool recursive) {
    const std::string prefix = with_separator(folder);
    std::vector<std::string> files;
    std::error_code error;
    if (!recursive) {
        // An error ends the loop and the files found so far are returned; a folder that cannot be
        // opened gives an empty list. The order is whatever the file system delivers.
        for (std::filesystem::directory_iterator entry(prefix, error), end; !error && entry != end;
             entry.increment(error)) {
            std::error_code kind_error;
            // This test follows links, so a link to a folder is left out as well.
            if (entry->is_directory(kind_error)) continue;
            files.push_back(prefix + entry->path().filename().string());
        }
        return files;
    }
    // Links are listed as they are, never entered: the batch skips them.
    constexpr auto options = std::filesystem::directory_options::skip_permission_denied;
    for (std::filesystem::recursive_directory_iterator entry(prefix, options, error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code kind_error;
        // A link to a folder is listed here, unlike in the flat case, so that source_kind can
        // report it as a symbolic link.
        if (entry->is_directory(kind_error) && !entry->is_symlink(kind_error)) continue;
        // Keeps the folder in front as the caller wrote it, with forward slashes below it.
        files.push_back(prefix + entry->path().lexically_relative(prefix).generic_string());
    }
    return files;
}

bool create_result_folders(const std::string& out_dir) {
    bool made = true;
    for (std::string_view name : {kPcFolder, kMobileFolder}) {
        const std::filesystem::path folder = std::filesystem::path(out_dir) / name;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // Asks whether the folder is there, since create_directories returns false for one that
        // already existed. After a failure the other folder is still attempted.
        made = made && std::filesystem::is_directory(folder, error);
    }
    return made;
}

std::string result_folders_message(const std::string& out_dir) {
    // The message shows the platform's own separator, while the result paths are built with
    // forward slashes.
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

bool is_mobile_template_path(std::string_view path, std::string_view subfolder) {
    // Also matches _m.html. The whole path is searched, folders included, and case counts.
    if (path.find("_m.htm") != std::string_view::npos) return true;
    for (const std::filesystem::path& part : std::filesystem::path(subfolder)) {
        if (is_mobile_folder(part.string())) return true;
    }
    return false;
}

// Only the last extension goes: list.article.htm gives list.article. A name without a dot gives an
// empty text.
std::string base_name(std::string_view path) {
    const std::string_view name = file_name(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

std::string result_path(std::string_view path, const std::string& out_dir, std::string_view subfolder) {
    const bool mobile = is_mobile_template_path(path, subfolder);
    const std::string target = result_folder(out_dir, mobile, subfolder) + base_name(path) + ".html";
    // The mobile folder already says what the suffix said: index_m.htm becomes
    // jieguo_M/index.html.
    return mobile ? replace_all_literal(target, "_m.html", ".html", CaseMode::sensitive) : target;
}

std::string nuvokcms_file_name(std::string_view base) {
    if (base == "taglist" || base == "taglist_m") return "tags";
    return std::string(base);
}

// Everything goes below the PC folder, with mobile files under wap/ and templates under html/. For
// example, skin/wap/taglist_m.htm becomes wap/html/skin/tags.html, while skin/wap/a.css becomes
// wap/skin/a.css. As mobile folder names drop out, m/a.css and wap/a.css meet on one path;
// result_clashes finds such pairs.
std::string theme_result_path(std::string_view path, const std::string& out_dir, std::string_view subfolder,
                              bool template_file) {
    bool mobile = is_mobile_template_path(path, subfolder);
    std::string rest;  // the subfolder without its mobile folders
    for (const std::filesystem::path& part : std::filesystem::path(subfolder)) {
        if (is_mobile_folder(part.string())) {
            mobile = true;
        } else if (!part.empty()) {
            rest += part.string() + "/";
        }
    }
    std::string folder = result_folder(out_dir, false, {}) + (mobile ? "wap/" : "");
    if (!template_file) return folder + rest + std::string(file_name(path));
    std::string base = base_name(path);
    // Cut before the renaming below. On the PC side a name that ends in _m keeps it.
    if (mobile && base.ends_with("_m")) base.resize(base.size() - 2);
    return folder + "html/" + rest + nuvokcms_file_name(base) + ".html";
}

bool is_template_name(std::string_view path) {
    const std::string name = ascii_lower(file_name(path));
    return name.ends_with(".htm") || name.ends_with(".html");
}

// Only the first 8 KB are probed. A NUL further on does not make the file binary; text_part ends
// the text there instead. An empty file counts as text.
bool looks_like_text(std::string_view bytes) {
    constexpr std::size_t kProbe = 8 * 1024;
    return bytes.substr(0, kProbe).find('\0') == std::string_view::npos;
}

std::string decode_template_bytes(std::string_view bytes) {
    // The mark is itself valid UTF-8 and would otherwise stay at the start of the text.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // One malformed sequence is enough to have the whole text read as GBK. Plain ASCII passes as
    // UTF-8 and comes out the same either way.
    return is_valid_utf8(bytes) ? std::string(bytes) : gbk_to_utf8(bytes);
}

// Reads a template the way the batch does, but without the probe for binary content. An empty
// result object means a failed read; an empty file gives an empty text.
std::optional<std::string> read_template_file(const std::string& path) {
    const std::optional<std::string> bytes = read_file_bytes(path);
    if (!bytes) return std::nullopt;
    return decode_template_bytes(text_part(*bytes));
}

std::vector<BatchResult> convert_files(const std::vector<std::string>& files, const std::string& out_dir,
                                       const ThemeTree& tree, BatchOptions options) {
    // A folder that cannot be made shows as each file's failed write.
    static_cast<void>(create_result_folders(out_dir));
    std::vector<BatchResult> results;
    results.reserve(files.size());
    // One result per file, in the order of the list, so a later file can overwrite an earlier one
    // with the same target.
    for (const std::string& source : files) results.push_back(convert_one(source, out_dir, tree, options));
    return results;
}

// The clashes point into results, so that vector has to stay alive and unchanged while they are
// used.
std::vector<ResultClash> result_clashes(const std::vector<BatchResult>& results) {
    std::vector<ResultClash> clashes;
    std::map<std::string_view, const BatchResult*> holder;
    for (const BatchResult& result : results) {
        if (!result.written()) continue;
        // A path seen for the first time gets a null entry, and the reference lets the last line
        // update it in place.
        const BatchResult*& earlier = holder[result.result_path];
        if (earlier != nullptr) clashes.push_back({earlier, &result});
        // The latest file becomes the holder, so three files A, B and C on one path give the pairs
        // A-B and B-C.
        earlier = &result;
    }
    return clashes;
}

}  // namespace dede
