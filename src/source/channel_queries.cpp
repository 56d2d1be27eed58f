// The four channel queries of the import tab.

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "source/batched_query.h"
#include "source/content_parsers.h"
#include "source/content_rows.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"
#include "source/staging_layouts.h"

namespace dede {

namespace {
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
using Extra = ChannelQuery::Extra;

const ChannelQuery kArticles{"按钮6",     "查询文章",         "1",       "addonarticle", "body",
                             Extra::none, kShortBatchFailure, "成功查出"};
const ChannelQuery kImageSets{"按钮7",           "查询图集",         "2",       "addonimages", "body",
                              Extra::image_list, kShortBatchFailure, "成功查出"};
const ChannelQuery kSoftware{"按钮25",          "查询软件",  "3",
                             "addonsoft",       "introduce", Extra::download_links,
                             kLongBatchFailure, "成功查出"};
const ChannelQuery kProducts{"按钮26",    "查询商品",        "6",       "addonshop", "body",
                             Extra::none, kLongBatchFailure, "成功查寻"};

constexpr std::string_view kCategoryIdBox = "编辑框14";

void query_channel_content(Form& form, const ChannelQuery& channel) {
    if (form.text(kCategoryIdBox).empty()) {
        form.message("请输入DEDE分类ID号");
        return;
    }
    BatchedQuery query{
        {channel.button, channel.idle_caption},
        channel.batch_failure,
        channel.success_word,
        [&](const Form& f, const SourceSettings& settings, long long first,
            long long last) -> BatchStatement {
            if (!is_sql_name(settings.table_prefix)) return {{}, std::string(kPrefixRefused)};
            const auto ids = id_list_for_sql(f.text(kCategoryIdBox));
            if (!ids) return {{}, std::string(kCategoryIdsRefused)};
            return {archive_batch_statement(settings.table_prefix,
                                            settings.table_prefix + std::string(channel.addon_table), *ids,
                                            channel.channel, first, last),
                    {}};
        },
        [&](const Form&, const ResultSet& result, StagingList& list, std::size_t row) {
            set_archive_cells(list, row, result);
            list.set_cell(row, content_col::kBody,
                          double_single_quotes(result.field_text(channel.body_field)));
            if (channel.extra == Extra::image_list) {
                list.set_cell(row, content_col::kPictures, parse_ddimg_list(result.field_text("imgurls")));
            } else if (channel.extra == Extra::download_links) {
                list.set_cell(row, content_col::kDownload, parse_softlinks(result.field_text("softlinks")));
            }
        }};
    run_batched_query(form, query);
}
}  // namespace

void query_articles(Form& form) { query_channel_content(form, kArticles); }
void query_image_sets(Form& form) { query_channel_content(form, kImageSets); }
void query_software(Form& form) { query_channel_content(form, kSoftware); }
void query_products(Form& form) { query_channel_content(form, kProducts); }

}  // namespace dede
