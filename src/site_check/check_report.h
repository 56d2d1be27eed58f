#pragma once
// The two renderings of a site check, like the verification's: one
// self-contained HTML page (no outside assets) and a CSV with a line per
// problem; and the few lines the terminal shows.

#include <filesystem>
#include <string>

#include "site_check/site_check.h"

namespace dede::site_check {

// dede2nuvok-check.html and dede2nuvok-check.csv in `folder`; gives the
// HTML page's path, empty when the files could not be written (`error` says why).
std::filesystem::path write_check_report(const SiteCheck& check, const std::filesystem::path& folder,
                                         std::string& error);

std::string check_html(const SiteCheck& check);
std::string check_csv(const SiteCheck& check);

// Counts per kind of page and of problem, then the verdict.
std::string check_summary(const SiteCheck& check);
// One line without its end: the summary's last line, the report's headline.
std::string check_verdict(const SiteCheck& check);

}  // namespace dede::site_check
