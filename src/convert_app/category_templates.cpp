/*
 * Finds the templates that a site's categories name but a batch did not produce.
 * read_site_categories turns the CSV into categories; missing_templates reduces the batch results
 * to a set of written names, marked PC or mobile, and checks the categories against it.
 * missing_template_line words one entry for the user. The entries point into the category vector,
 * so that vector must outlive them and stay unchanged.
 */
#include "convert_app/category_templates.h"

#include <algorithm>
#include <set>

#include "common/csv.h"
#include "common/text.h"

namespace dede {
namespace {

// The header is lowered before comparing, so `name` must be given in lower case; of two columns
// with the same name the first counts.
std::optional<std::size_t> column(const std::vector<std::string>& header, std::string_view name) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (ascii_lower(header[i]) == name) return i;
    }
    return std::nullopt;
}

// A missing column and a row too short to reach it both give an empty string, which `need` below
// takes as no template named.
std::string cell(const std::vector<std::string>& record, std::optional<std::size_t> index) {
    return index && *index < record.size() ? record[*index] : std::string();
}

// A written template as a category names it: its path below the folder
// templates are looked up in (html/ of a theme, else the result folder).
struct WrittenTemplate {
    std::string name;
    bool mobile;
};

std::optional<WrittenTemplate> written_template(const BatchResult& result) {
    // A theme's copied script or image cannot answer for a template.
    if (result.outcome != BatchOutcome::converted) return std::nullopt;
    const std::string& path = result.result_path;
    struct Folder {
        std::string_view marker;
        bool mobile;
    };
    // Longest first: a theme's wap/html/ lies inside jieguo_PC/.
    constexpr Folder kFolders[] = {{"/jieguo_PC/wap/html/", true},
                                   {"/jieguo_PC/html/", false},
                                   {"/jieguo_M/", true},
                                   {"/jieguo_PC/", false}};
    for (const Folder& folder : kFolders) {
        // The last occurrence counts, so an output directory that itself lies below a folder of
        // that name adds nothing to the template's name. OUT/jieguo_PC/wap/html/list.html gives
        // "list.html", mobile; with the shortest marker tried first it would be
        // "wap/html/list.html", PC.
        const std::size_t at = path.rfind(folder.marker);
        if (at != std::string::npos)
            return WrittenTemplate{path.substr(at + folder.marker.size()), folder.mobile};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<SiteCategory>> read_site_categories(std::string_view csv, std::string& why) {
    const std::vector<std::vector<std::string>> records = csv_records(csv);
    if (records.empty()) {
        why = "the categories file is empty";
        return std::nullopt;
    }
    const std::vector<std::string>& header = records.front();
    const std::optional<std::size_t> list = column(header, "listtpl"), content = column(header, "contenttpl");
    if (!list || !content) {
        why = "the categories file has no listtpl and contenttpl columns";
        return std::nullopt;
    }
    // These two columns are optional: without them the fields stay empty. A header with no rows
    // below it gives an empty list, not a failure.
    const std::optional<std::size_t> code = column(header, "scode"), name = column(header, "name");
    std::vector<SiteCategory> categories;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::vector<std::string>& record = records[i];
        categories.push_back(
            {cell(record, code), cell(record, name), cell(record, list), cell(record, content)});
    }
    return categories;
}

std::vector<MissingTemplate> missing_templates(const std::vector<SiteCategory>& categories,
                                               const std::vector<BatchResult>& results) {
    std::set<std::pair<bool, std::string>> written;
    bool any_mobile = false;
    for (const BatchResult& result : results) {
        if (const std::optional<WrittenTemplate> file = written_template(result)) {
            written.emplace(file->mobile, file->name);
            any_mobile = any_mobile || file->mobile;
        }
    }
    std::vector<MissingTemplate> missing;
    const auto need = [&](const SiteCategory& category, const std::string& file, bool mobile) {
        if (file.empty() || written.contains({mobile, file})) return;
        auto found = std::find_if(missing.begin(), missing.end(), [&](const MissingTemplate& m) {
            return m.file == file && m.mobile == mobile;
        });
        // The insertion can move the vector's storage, so `found` takes the iterator it returns.
        if (found == missing.end()) found = missing.insert(missing.end(), MissingTemplate{file, mobile, {}});
        // Addresses are compared: a category that names one file as both its list and its content
        // template is listed once.
        if (std::find(found->categories.begin(), found->categories.end(), &category) ==
            found->categories.end())
            found->categories.push_back(&category);
    };
    for (const bool mobile : {false, true}) {
        if (mobile && !any_mobile) break;
        for (const SiteCategory& category : categories) {
            need(category, category.list_template, mobile);
            need(category, category.content_template, mobile);
        }
    }
    return missing;
}

std::string missing_template_line(const MissingTemplate& missing) {
    std::string line = "缺少模板：" + missing.file + (missing.mobile ? "（手机）" : "（PC）") + "，分类：";
    for (std::size_t i = 0; i < missing.categories.size(); ++i) {
        const SiteCategory& category = *missing.categories[i];
        if (i > 0) line += "、";
        line += category.name + (category.code.empty() ? "" : "（" + category.code + "）");
    }
    return line;
}

}  // namespace dede
