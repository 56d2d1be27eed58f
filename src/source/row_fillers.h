#pragma once
// How one DedeCMS result row becomes one staging row, for every query. The
// buttons and the whole-site run fill their rows with these, so a row is the
// same whichever path read it.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace dede {

class ResultSet;
class StagingList;

// What a channel query reads beside the archive table.
struct ChannelSource {
    // special_nodes: the body is built from the nodes beside the batch (site_run/content_batch.h).
    enum class Extra { none, image_list, download_links, special_nodes };

    std::string_view channel;      // DedeCMS channel number
    std::string_view addon_table;  // without the prefix
    std::string_view body_field;   // the field of content column 2
    Extra extra;
};

inline constexpr ChannelSource kArticleSource{"1", "addonarticle", "body", ChannelSource::Extra::none};
inline constexpr ChannelSource kImageSetSource{"2", "addonimages", "body", ChannelSource::Extra::image_list};
inline constexpr ChannelSource kSoftwareSource{"3", "addonsoft", "introduce",
                                               ChannelSource::Extra::download_links};
inline constexpr ChannelSource kProductSource{"6", "addonshop", "body", ChannelSource::Extra::none};
inline constexpr ChannelSource kSpecialSource{"-1", "addonspec", "note", ChannelSource::Extra::special_nodes};

// `zone_seconds`: the site's time zone (SourceSettings::zone_seconds).
void fill_channel_row(const ChannelSource& source, const ResultSet& result, StagingList& list,
                      std::size_t row, int zone_seconds);

// A field of a custom addon table copied into a content-list column.
struct CustomFieldCopy {
    std::string field;
    std::string target;    // "pics" makes the value an image list
    std::string position;  // 1-based column, as typed
};
void fill_custom_row(std::span<const CustomFieldCopy> copies, const ResultSet& result, StagingList& list,
                     std::size_t row, int zone_seconds);

// `subname_field` and `pic_field`: the listing's two field boxes ("" for none).
void fill_category_row(const ResultSet& result, StagingList& list, std::size_t row,
                       std::string_view subname_field, std::string_view pic_field);
void fill_single_page_row(const ResultSet& result, StagingList& list, std::size_t row);
void fill_tag_row(const ResultSet& result, StagingList& list, std::size_t row);
void fill_link_row(const ResultSet& result, StagingList& list, std::size_t row);

}  // namespace dede
