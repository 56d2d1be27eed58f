#pragma once
// Downloads the files that are not under the DedeCMS root from the old
// site's own address, a few at a time, each written only when complete.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "site_files/site_addresses.h"
#include "site_files/site_file_copy.h"

namespace dede::site_files {

struct DownloadLimits {
    std::chrono::milliseconds connect_timeout{10'000};
    // The whole transfer, from the request to the last byte.
    std::chrono::milliseconds transfer_timeout{120'000};
    std::int64_t max_bytes = 100LL * 1024 * 1024;  // per file
    int parallel = 4;
    int max_redirects = 5;  // followed only while they stay on the old hosts
};

class SiteDownloads {
public:
    // `nuvok_root` must be an existing folder; `error` says why otherwise.
    SiteDownloads(OldAddresses old_addresses, const std::filesystem::path& nuvok_root, DownloadLimits limits,
                  std::string& error);

    // One result per root-relative address, in the same order. A file
    // already under the NuvokCMS root is not fetched again. Each is asked of
    // its `origins` (the old addresses the content named it under, when
    // given) first, then of the other old addresses, until one has it. A stop
    // request ends the transfers under way (their files are not written) and
    // starts no more.
    [[nodiscard]] std::vector<FileResult> download(const std::vector<std::string>& addresses,
                                                   const std::atomic<bool>* stop = nullptr,
                                                   const std::vector<std::vector<std::string>>& origins = {});

private:
    OldAddresses old_addresses_;
    std::optional<SiteRoot> nuvok_root_;
    DownloadLimits limits_;
};

}  // namespace dede::site_files
