#pragma once
// A profile whose source is a backup: the backup is loaded (or taken from
// the cache) into a private server, and the profile's login points at it
// for as long as the returned object lives.

#include <atomic>
#include <optional>
#include <variant>

#include "site_profile/site_profile.h"
#include "source_backup/backup_source.h"

namespace dede::site_migration {

// "BACKUP：备份中没有表前缀为 PREFIX 的织梦数据表", which the failure's message
// starts with when `other_prefix` is set.
std::string no_prefix_message(const site_profile::SourceProfile& source);

// Nothing to serve (a profile with a login) gives an empty optional.
std::variant<std::optional<backup_source::BackupSource>, backup_source::BackupFailure> serve_backup(
    site_profile::SiteProfile& profile, const backup_source::BackupOptions& options,
    const backup_source::LoadProgressCallback& progress, const std::atomic<bool>& stop);

}  // namespace dede::site_migration
