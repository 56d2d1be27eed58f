#pragma once
// What the files step did with every file address the rows name: the data
// behind the report's files section.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "site_files/site_file_copy.h"

namespace dede::site_files {

// An item whose row names a file: the step's name ("articles", "categories"
// ...) and the item's DedeCMS id (a category's code for a category).
struct FileReference {
    std::string kind;
    std::int64_t id = 0;

    bool operator==(const FileReference&) const = default;
};

struct FileCheck {
    std::string address;  // root-relative, as the rows name it after the rewrite
    FileOutcome outcome = FileOutcome::missing;
    std::string detail;  // why, for missing, refused and failed
    int http_status = 0;
    bool checked = false;  // false: a stop came before the step reached it
    std::vector<FileReference> referrers;
    // The old addresses the rows named it under ("http://img.example.com"),
    // in the order met: a download tries them before the other old addresses.
    std::vector<std::string> origins{};
};

// A file on another site's address, left as it is.
struct OtherSiteFile {
    std::string address;
    std::vector<FileReference> referrers;
};

struct FilesReport {
    std::string error;             // the step could not run at all (a root that is not a folder)
    std::vector<FileCheck> files;  // in address order
    std::int64_t rewritten = 0;    // old-site addresses made root-relative in the rows
    std::int64_t other_sites = 0;  // files on other sites' addresses, left alone
    std::int64_t relative = 0;     // page-relative file addresses, left alone
    std::vector<OtherSiteFile> other_site_files;  // in address order
    bool finished = false;                        // false when a stop ended the step midway

    // Checked files with this outcome.
    std::int64_t count(FileOutcome outcome) const;
    std::int64_t unchecked() const;
    // Checked files that are not in the NuvokCMS root: missing, refused or failed.
    std::int64_t problems() const;
    // Every file is in the NuvokCMS root and the step ran to its end.
    bool complete() const;
};

std::string_view file_outcome_text(FileOutcome outcome);

// The report's files section: an HTML fragment, a CSV (one line per file),
// and a few lines for the summary.
std::string files_html(const FilesReport& report);
std::string files_csv(const FilesReport& report);
std::string files_summary(const FilesReport& report);
// The files' verdict in one line (without its end): the last line of `dede2nuvok files`.
std::string files_verdict(const FilesReport& report);

// An item's kind as people read it: "articles" -> "文章", "custom:TABLE" -> TABLE.
std::string kind_label(std::string_view kind);

}  // namespace dede::site_files
