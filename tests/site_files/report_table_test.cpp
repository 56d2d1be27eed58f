/*
 * Table cells come out with angle brackets, ampersands and both kinds of quote turned into
 * character references, and the row ends in a newline.
 */
#include "site_files/report_table.h"

#include <gtest/gtest.h>

namespace dede::site_migration {
namespace {

TEST(ReportTable, EveryCellIsEscaped) {
    EXPECT_EQ(table_row({"<b>A & B</b>", "1", "<i>x</i>", "\"q\" 'a'"}, "td"),
              "<tr><td>&lt;b&gt;A &amp; B&lt;/b&gt;</td><td>1</td><td>&lt;i&gt;x&lt;/i&gt;</td>"
              "<td>&quot;q&quot; &#39;a&#39;</td></tr>\n");
}

}  // namespace
}  // namespace dede::site_migration
