#pragma once
// The redirect files written beside the report: an nginx map, Apache
// mod_rewrite rules for .htaccess, the OLD NEW list that search engines'
// site-move tools take, and a CSV with the kind and DedeCMS id of each pair.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "site_urls/url_plan.h"

namespace dede::site_urls {

inline constexpr std::string_view kNginxRedirectsFile = "dede2nuvok-redirects-nginx.conf";
inline constexpr std::string_view kApacheRedirectsFile = "dede2nuvok-redirects.htaccess";
inline constexpr std::string_view kRedirectListFile = "dede2nuvok-redirects.txt";
inline constexpr std::string_view kRedirectCsvFile = "dede2nuvok-redirects.csv";

// `new_site` ("https://www.example.com" or empty) goes before every target.
// Each file's text, piece by piece, into `out`.
using TextSink = std::function<void(std::string_view)>;
void write_nginx_redirects(const UrlPlan& plan, std::string_view new_site, const TextSink& out);
void write_apache_redirects(const UrlPlan& plan, std::string_view new_site, const TextSink& out);
void write_redirect_list(const UrlPlan& plan, std::string_view new_site, const TextSink& out);
void write_redirect_csv(const UrlPlan& plan, std::string_view new_site, const TextSink& out);
// The same as one text.
std::string nginx_redirects(const UrlPlan& plan, std::string_view new_site);
std::string apache_redirects(const UrlPlan& plan, std::string_view new_site);
std::string redirect_list(const UrlPlan& plan, std::string_view new_site);
std::string redirect_csv(const UrlPlan& plan, std::string_view new_site);

// All four into `folder`; false, with `error`, when one could not be written.
[[nodiscard]] bool write_redirect_files(const UrlPlan& plan, std::string_view new_site,
                                        const std::filesystem::path& folder, std::string& error);

}  // namespace dede::site_urls
