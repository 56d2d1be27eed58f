#pragma once
// The file addresses a run meets in the rows it plans: old-site ones made
// root-relative in the row, root-relative ones kept (once each, with the
// items that name them) for the files step. Bodies are not kept.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site_files/files_report.h"
#include "site_files/site_addresses.h"
#include "site_profile/site_profile.h"

namespace dede {
class SourceReader;
class StagingList;
}  // namespace dede

namespace dede::site_files {

// The old site's addresses: the profile's, or else DedeCMS's own
// cfg_basehost + cfg_cmspath from its sysconfig table. A base host written
// without a scheme stands for both http:// and https:// (http first, the one
// downloads use).
std::vector<std::string> old_site_addresses(const site_profile::FilesProfile& files, SourceReader& source,
                                            std::string_view table_prefix);
std::vector<std::string> addresses_from_basehost(std::string_view basehost, std::string_view cmspath);

class FileAddresses {
public:
    explicit FileAddresses(const std::vector<std::string>& old_addresses) : old_(old_addresses) {}

    // A content row of the staging list (thumbnail, pictures, body,
    // downloads), rewritten in place.
    void content_row(StagingList& list, std::size_t row, const std::string& kind, std::int64_t id);
    // A category row's picture (the category list's last column), rewritten in place.
    void category_row(StagingList& list, std::size_t row, std::int64_t id);

    // The same for values read back from a target: each gives the value rewritten.
    std::string body(std::string_view html, const FileReference& item);
    std::string field(std::string_view value, const FileReference& item);
    std::string field_list(std::string_view value, char separator, const FileReference& item);

    const OldAddresses& old_addresses() const { return old_; }
    // The counts and one entry per address, for the files step to fill in;
    // the addresses move into it.
    FilesReport take_report();

private:
    void note(const AddressScan& scan, const FileReference& item);

    // The items that name an address, and the old addresses it was named under.
    struct Named {
        std::vector<FileReference> referrers;
        std::vector<std::string> origins;
    };
    OldAddresses old_;
    std::map<std::string, Named> files_;        // root-relative
    std::map<std::string, Named> other_sites_;  // other sites' addresses, as written
    std::int64_t rewritten_ = 0;
    std::int64_t other_site_count_ = 0;
    std::int64_t relative_ = 0;
};

}  // namespace dede::site_files
