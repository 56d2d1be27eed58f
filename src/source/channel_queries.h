#pragma once
// The four channel queries of the import tab.

#include <string_view>

namespace dede {

class Form;
struct QueryFailure;

struct ChannelQuery {
    enum class Extra { none, image_list, download_links };

    std::string_view button;
    std::string_view idle_caption;
    std::string_view channel;  // DedeCMS channel number
    std::string_view addon_table;
    std::string_view body_field;  // the field of content column 2
    Extra extra;
    const QueryFailure& batch_failure;
    std::string_view success_word;
};

const ChannelQuery& article_query();
const ChannelQuery& image_set_query();
const ChannelQuery& software_query();
const ChannelQuery& product_query();

void query_channel_content(Form& form, const ChannelQuery& channel);

}  // namespace dede
