/*
 * Builds the column layouts of the four staging lists, a new vector on each call. A column is
 * known by its place in the vector, so the order here matters more than the headings.
 */
#include "source/staging_layouts.h"

namespace dede {

std::vector<StagingColumn> content_list_columns() {
    // Must stay in step with the content_col indexes, 0 for 分类ID up to 20 for 来源; a column put in
    // between would shift those after it.
    return {{"分类ID", 100},   {"标题", 70},      {"内容", 100},     {"关键字", 100},   {"描述", 100},
            {"多图", 100},     {"缩略图", 100},   {"时间", 140},     {"文章ID", 50},    {"更新时间", 140},
            {"下载地址", 120}, {"点击次数", 100}, {"filename", 80},  {"subtitle", 70},  {"flag", 60},
            {"置顶", 50},      {"副栏目", 70},    {"跳转网址", 120}, {"图片说明", 100}, {"作者", 70},
            {"来源", 70}};
}

std::vector<StagingColumn> category_list_columns() {
    return {{"scode", 50},    {"pcode", 50},       {"name", 50},     {"mcode", 60},        {"ispart", 70},
            {"filename", 80}, {"title", 70},       {"keywords", 80}, {"discription", 100}, {"tempindex", 80},
            {"templist", 70}, {"temparticle", 80}, {"sorting", 60},  {"subname", 60},      {"pic", 60}};
}

std::vector<StagingColumn> link_list_columns() { return {{"name", 200}, {"link", 200}, {"logo", 300}}; }

std::vector<StagingColumn> tag_list_columns() { return {{"文章ID", 200}, {"文章tags", 200}}; }

}  // namespace dede
