#pragma once
// The files step: every root-relative file address the rows name is copied
// from the DedeCMS root to the NuvokCMS root, or downloaded from the old
// site when `download` is on and the file is not under the DedeCMS root.

#include <atomic>
#include <functional>

#include "site_files/files_report.h"
#include "site_files/site_downloads.h"
#include "site_profile/site_profile.h"

namespace dede::site_files {

class FileAddresses;

// Called after each file with its outcome.
using FileDone = std::function<void(FileOutcome)>;

// Fills in `report` (one entry per address, as FileAddresses::take_report
// gives it); a stop ends the step between two files, and the report then
// says it did not finish.
void transfer_files(const site_profile::FilesProfile& files, const OldAddresses& old_addresses,
                    FilesReport& report, const std::atomic<bool>& stop, const FileDone& done,
                    DownloadLimits limits = {});

}  // namespace dede::site_files
