#pragma once
// The templates a migrated site's categories name (NuvokCMS's listtpl and
// contenttpl) that a batch did not write: each such category would show an
// error page. Plain C++.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert_app/batch_conversion.h"

namespace dede {

struct SiteCategory {
    std::string code;  // scode
    std::string name;
    std::string list_template;     // listtpl
    std::string content_template;  // contenttpl
};

// The categories of a CSV with a header row naming listtpl and contenttpl
// (and scode, name), as `SELECT scode,name,listtpl,contenttpl FROM
// zq_content_sort` exports them. Nothing, with `why`, without those columns.
std::optional<std::vector<SiteCategory>> read_site_categories(std::string_view csv, std::string& why);

struct MissingTemplate {
    std::string file;  // as the category names it
    bool mobile = false;
    std::vector<const SiteCategory*> categories;
};

// Each template name the categories give that the batch wrote no template
// of, in the PC set and, when the batch wrote mobile templates, in the
// mobile set; in the order the categories first name them.
std::vector<MissingTemplate> missing_templates(const std::vector<SiteCategory>& categories,
                                               const std::vector<BatchResult>& results);

// "缺少模板：list_case.html（PC），分类：成功案例（9）、…"
std::string missing_template_line(const MissingTemplate& missing);

}  // namespace dede
