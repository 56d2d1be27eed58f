#pragma once
// A profile whose source is a backup: the backup is loaded (or taken from
// the cache) into a private server, and the profile's login points at it
// for as long as the returned object lives.

#include <atomic>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "site_profile/site_profile.h"
#include "source_backup/backup_source.h"

namespace dede::site_migration {

// "BACKUP：备份中没有表前缀为 PREFIX 的织梦数据表", which the failure's message
// starts with when `other_prefixes` is set.
std::string no_prefix_message(const site_profile::SourceProfile& source);
// "表前缀 a_、b_": the prefixes that do hold DedeCMS's tables.
std::string other_prefixes_text(const std::vector<std::string>& prefixes);

// Nothing to serve (a profile with a login) gives an empty optional.
std::variant<std::optional<backup_source::BackupSource>, backup_source::BackupFailure> serve_backup(
    site_profile::SiteProfile& profile, const backup_source::BackupOptions& options,
    const backup_source::LoadProgressCallback& progress, const std::atomic<bool>& stop);

}  // namespace dede::site_migration
