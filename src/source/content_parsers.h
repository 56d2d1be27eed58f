#pragma once
// Readers of the DedeCMS tag texts stored in addon fields.

#include <string>
#include <string_view>

namespace dede {

// The ddimg thumbnails of an imgurls value, joined with ",".
std::string parse_ddimg_list(std::string_view imgurls);

// The captions of the same pictures (their text attributes), in the same
// order, joined with ","; a comma inside a caption becomes "，" so that
// caption i stays with picture i.
std::string parse_ddimg_captions(std::string_view imgurls);

// The download addresses of a softlinks value: the {dede:link ...} tags and
// every blank removed, line breaks kept.
std::string parse_softlinks(std::string_view softlinks);

}  // namespace dede
