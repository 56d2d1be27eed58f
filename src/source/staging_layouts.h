#pragma once
// The four staging lists: their control names and column layouts.

#include <string_view>
#include <vector>

#include "common/staging_list.h"

namespace dede {

inline constexpr std::string_view kContentList = "超级列表框1";
inline constexpr std::string_view kCategoryList = "超级列表框2";
inline constexpr std::string_view kLinkList = "超级列表框3";
inline constexpr std::string_view kTagList = "超级列表框4";

// Content list columns.
namespace content_col {
inline constexpr std::size_t kCategoryId = 0, kTitle = 1, kBody = 2, kKeywords = 3, kDescription = 4,
                             kPictures = 5, kThumbnail = 6, kTime = 7, kItemId = 8, kUpdateTime = 9,
                             kDownload = 10, kClicks = 11, kFilename = 12, kSubtitle = 13;
// What DedeCMS knew beside: its flag letters ("c,h,p"), "1" when an item is
// kept on top (a sort time later than its publication), its second
// categories (typeid2), the address of a "跳转" item, its pictures' captions
// (in the order of column 5), its author and source.
inline constexpr std::size_t kFlags = 14, kOnTop = 15, kSecondCategories = 16, kRedirect = 17, kCaptions = 18,
                             kWriter = 19, kSource = 20;
}  // namespace content_col

std::vector<StagingColumn> content_list_columns();
std::vector<StagingColumn> category_list_columns();
std::vector<StagingColumn> link_list_columns();
std::vector<StagingColumn> tag_list_columns();

}  // namespace dede
