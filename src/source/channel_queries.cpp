// The four channel queries of the import tab.

#include "common/form.h"
#include "common/staging_list.h"
#include "common/text.h"
#include "source/batched_query.h"
#include "source/row_fillers.h"
#include "source/source_operations.h"
#include "source/sql_inputs.h"
#include "source/staging_layouts.h"

namespace dede {

namespace {
// What sets one channel button apart from the others. The two references are not copies, so the
// source and the failure texts must outlive the entry.
struct ChannelQuery {
    std::string_view button;
    std::string_view idle_caption;
    const ChannelSource& source;
    const QueryFailure& batch_failure;
    std::string_view success_word;
};

const ChannelQuery kArticles{"按钮6", "查询文章", kArticleSource, kShortBatchFailure, "成功查出"};
const ChannelQuery kImageSets{"按钮7", "查询图集", kImageSetSource, kShortBatchFailure, "成功查出"};
const ChannelQuery kSoftware{"按钮25", "查询软件", kSoftwareSource, kLongBatchFailure, "成功查出"};
const ChannelQuery kProducts{"按钮26", "查询商品", kProductSource, kLongBatchFailure, "成功查寻"};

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
                                            settings.table_prefix + std::string(channel.source.addon_table),
                                            *ids, channel.source.channel, first, last),
                    {}};
        },
        [&](const Form&, const SourceSettings& settings, const ResultSet& result, StagingList& list,
            std::size_t row) { fill_channel_row(channel.source, result, list, row, settings.zone_seconds); }};
    run_batched_query(form, query);
}
}  // namespace

void query_articles(Form& form) { query_channel_content(form, kArticles); }
void query_image_sets(Form& form) { query_channel_content(form, kImageSets); }
void query_software(Form& form) { query_channel_content(form, kSoftware); }
void query_products(Form& form) { query_channel_content(form, kProducts); }

}  // namespace dede
