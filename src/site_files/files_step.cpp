#include "site_files/files_step.h"

#include <algorithm>
#include <optional>
#include <set>

#include "common/safe_file.h"
#include "site_files/site_root.h"

namespace dede::site_files {

namespace {

namespace fs = std::filesystem;

// Downloads go in small groups, so that progress and a stop are heard
// while the transfers of a large site run.
constexpr std::size_t kDownloadGroup = 16;

constexpr std::string_view kNoDedeRoot = "没有设置 dede_root，且未开启下载";

// Without a DedeCMS root the step can only say whether the file is there already.
FileResult look_in_target(const SiteRoot& nuvok_root, const std::string& address) {
    const auto path = relative_site_path(address);
    if (const auto* problem = std::get_if<PathProblem>(&path))
        return {problem->refused ? FileOutcome::refused : FileOutcome::failed, {}, problem->text};
    fs::path found;
    switch (nuvok_root.find_file(std::get<fs::path>(path), found)) {
        case SiteRoot::Lookup::found:
            return {FileOutcome::already_there, std::get<fs::path>(path), {}};
        case SiteRoot::Lookup::refused:
            return {FileOutcome::refused, std::get<fs::path>(path), "已拒绝：链接指向NUVOKCMS网站根目录之外"};
        case SiteRoot::Lookup::missing:
            break;
    }
    return {FileOutcome::missing, std::get<fs::path>(path), std::string(kNoDedeRoot)};
}

// A download or copy killed midway left its temporary file beside the place
// it was writing; the folders the addresses name are cleared of them before
// the step writes there again. A folder that leads out of the root is left.
void remove_partial_files_under(const fs::path& root, const FilesReport& report) {
    std::error_code error;
    const fs::path canonical_root = fs::canonical(root, error);
    if (error) return;
    std::set<fs::path> folders;
    for (const FileCheck& check : report.files) {
        const auto path = relative_site_path(check.address);
        if (const auto* relative = std::get_if<fs::path>(&path)) folders.insert(relative->parent_path());
    }
    for (const fs::path& folder : folders) {
        const fs::path place = fs::canonical(root / folder, error);
        if (error) continue;
        const auto [inside, rest] =
            std::mismatch(canonical_root.begin(), canonical_root.end(), place.begin(), place.end());
        if (inside == canonical_root.end()) remove_partial_files(place);
    }
}

void record(FileCheck& check, FileResult result, const FileDone& done) {
    check.checked = true;
    check.outcome = result.outcome;
    check.detail = std::move(result.detail);
    check.http_status = result.http_status;
    if (done) done(check.outcome);
}

}  // namespace

void transfer_files(const site_profile::FilesProfile& files, const OldAddresses& old_addresses,
                    FilesReport& report, const std::atomic<bool>& stop, const FileDone& done,
                    DownloadLimits limits) {
    std::error_code made;
    fs::create_directories(files.nuvok_root, made);
    std::string error;
    std::optional<SiteFileCopy> copy;
    std::optional<SiteRoot> nuvok_root;
    if (files.dede_root) {
        copy.emplace(*files.dede_root, files.nuvok_root, error);
    } else {
        std::error_code root_error;
        nuvok_root.emplace(files.nuvok_root, root_error);
        if (root_error)
            error = "NUVOKCMS网站根目录 " + files.nuvok_root.string() + "：" + root_error.message();
    }
    std::optional<SiteDownloads> downloads;
    if (error.empty() && files.download) downloads.emplace(old_addresses, files.nuvok_root, limits, error);
    if (!error.empty()) {
        report.error = std::move(error);
        return;
    }

    remove_partial_files_under(files.nuvok_root, report);

    // Copy what the DedeCMS root holds; what it lacks waits for the download.
    std::vector<std::size_t> to_download;
    for (std::size_t i = 0; i < report.files.size(); ++i) {
        if (stop.load()) return;
        FileCheck& check = report.files[i];
        FileResult result = copy ? copy->copy(check.address) : look_in_target(*nuvok_root, check.address);
        if (downloads && result.outcome == FileOutcome::missing) {
            to_download.push_back(i);
            continue;
        }
        record(check, std::move(result), done);
    }
    for (std::size_t first = 0; first < to_download.size(); first += kDownloadGroup) {
        if (stop.load()) return;
        const std::size_t end = std::min(first + kDownloadGroup, to_download.size());
        std::vector<std::string> group;
        std::vector<std::vector<std::string>> origins;
        for (std::size_t k = first; k < end; ++k) {
            group.push_back(report.files[to_download[k]].address);
            origins.push_back(report.files[to_download[k]].origins);
        }
        std::vector<FileResult> results = downloads->download(group, &stop, origins);
        if (stop.load()) return;
        for (std::size_t k = first; k < end; ++k)
            record(report.files[to_download[k]], std::move(results[k - first]), done);
    }
    report.finished = true;
}

}  // namespace dede::site_files
