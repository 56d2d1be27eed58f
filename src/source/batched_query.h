#pragma once
// The archive queries walk archive ids in batches of 1000, each batch on its
// own connection with the settings and boxes read afresh.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "source/source_flow.h"

namespace dede {

class Form;
class ResultSet;
class StagingList;

// A batch statement, or the message that refuses a box (then nothing runs).
struct BatchStatement {
    std::string text;
    std::string refusal;
};

struct BatchedQuery {
    // Caption while idle after a run (the custom model changes its caption).
    ProgressButton button;
    const QueryFailure& batch_failure;
    std::string_view success_word;
    // Reads the query's boxes now and builds the statement of ids first..last.
    std::function<BatchStatement(const Form&, const SourceSettings&, long long first, long long last)>
        statement;
    // Sets the cells of one result row (the row is already added); the
    // settings are the batch's, with the site's time zone read at the start.
    std::function<void(const Form&, const SourceSettings&, const ResultSet&, StagingList&, std::size_t row)>
        fill_row;
};

inline constexpr long long kBatchSize = 1000;

// How many batches cover archive ids 1..highest_id.
long long batch_count(long long highest_id);

// "SELECT arc.*, addt.* From `PREFIXarchives` arc LEFT JOIN `ADDON` addt ..."
std::string archive_batch_statement(std::string_view table_prefix, std::string_view addon_table,
                                    std::string_view category_ids, std::string_view channel, long long first,
                                    long long last);

void run_batched_query(Form& form, const BatchedQuery& query);

}  // namespace dede
