/*
 * Builds the table of controls for the whole-site page and the list of its part check boxes. Two
 * constexpr tables hold fixed places, written as if the part boxes filled a single row; controls()
 * joins them, lays the boxes out from the step table and moves the lower controls down by the rows
 * added. part_boxes() walks the same parts in the same order and takes the same captions, so a
 * box's name there matches its control here. Both lists are built on the first call and then kept,
 * so the spans handed out stay valid.
 */
#include "migrator_window/site_page_controls.h"

#include <array>
#include <vector>

#include "step_kinds/step_kinds.h"

using namespace dede::step_kinds;

namespace dede::site_page {
namespace {

using Kind = ControlSpec::Kind;
using step_kinds::Part;

constexpr int kRow = 26;

// Rows of check boxes, in run order, right of the label "迁移内容：" and left
// of "重新开始"; the step table gives each part's caption and width. Each row
// more moves the controls under them down, but for the column of the note.
constexpr int kPartsLeft = 90;
// A box may end exactly here, as the wrap test in controls() is a plain "greater than". That
// leaves 14 pixels before the check box at 830.
constexpr int kPartsRight = 816;
// Two more than kRow, so boxes in neighbouring rows do not touch.
constexpr int kPartsRow = 28;
// Controls whose left edge is here or further right keep their y however many rows the parts take.
constexpr int kNoteColumn = 1034;

// The label has to stay first: controls() reads the y of the part boxes' first row from it. An
// entry left of kNoteColumn with a greater y than the label is moved down when the boxes wrap, so
// give its y for the one-row layout.
constexpr std::array kFixedControls = {
    ControlSpec{Kind::Label, "迁移内容", "迁移内容：", {10, 6, 80, kRow}},
    ControlSpec{Kind::CheckBox, kFresh, kFresh, {830, 6, 200, kRow}},
    ControlSpec{Kind::Edit, kCategoryMap, "", {90, 38, 220, kRow}, "分类对应：", 80},
    ControlSpec{Kind::Button, kLoadProfile, kLoadProfile, {330, 36, 100, 30}},
    ControlSpec{Kind::Button, kSaveProfile, kSaveProfile, {436, 36, 100, 30}},
    ControlSpec{Kind::CheckBox, kSavePasswords, kSavePasswords, {546, 38, 100, kRow}},
    // The source, right of the profile's buttons.
    ControlSpec{Kind::RadioButton, kFromDatabase, kFromDatabase, {652, 38, 62, kRow}},
    ControlSpec{Kind::RadioButton, kFromBackup, kFromBackup, {716, 38, 80, kRow}},
    ControlSpec{Kind::PathEdit, kBackupPath, "", {798, 38, 184, kRow}},
    ControlSpec{Kind::Button, kChooseBackup, kChooseCaption, {984, 37, 44, 28}},
    ControlSpec{Kind::Button, kStart, kStart, {10, 72, 120, 32}},
    ControlSpec{Kind::Button, kStop, kStop, {136, 72, 80, 32}},
    ControlSpec{Kind::ProgressBar, kProgressBar, "", {226, 76, 300, 24}},
    // What a run does besides migrating: undo it, or rewrite what changed in DedeCMS.
    ControlSpec{Kind::Button, kUndo, kUndo, {536, 72, 90, 32}},
    ControlSpec{Kind::CheckBox, kUpdate, kUpdate, {636, 75, 196, kRow}},
    ControlSpec{Kind::CheckBox, kFixedAuthorSource, kFixedAuthorSource, {1034, 238, 336, kRow}},
    ControlSpec{Kind::Button, kOpenReport, kOpenReport, {836, 72, 140, 32}},
    ControlSpec{Kind::Label, kProgressLine, "", {10, 108, 322, 24}},
    ControlSpec{Kind::Edit, kCheckAddress, "", {400, 107, 98, kRow}, "检查网址：", 64},
    ControlSpec{Kind::Button, kCheckSite, kCheckSite, {500, 104, 78, 30}},
    ControlSpec{Kind::PathEdit, kDedeRoot, "", {106, 138, 160, kRow}, "织梦网站根目录：", 96},
    ControlSpec{Kind::Button, kChooseDedeRoot, kChooseCaption, {270, 137, 50, 28}},
    ControlSpec{Kind::PathEdit, kNuvokRoot, "", {480, 138, 156, kRow}, "NUVOKCMS网站根目录：", 154},
    ControlSpec{Kind::Button, kChooseNuvokRoot, kChooseCaption, {640, 137, 50, 28}},
    ControlSpec{Kind::CheckBox, kDownload, kDownload, {700, 138, 104, kRow}},
    ControlSpec{Kind::ListEdit, kOldAddresses, "", {858, 138, 166, kRow}, "旧网址：", 52},
    ControlSpec{Kind::TextBox, kRunLog, "", {10, 170, 560, 44}},
    ControlSpec{Kind::TextBox, kSummary, "", {580, 170, 440, 44}},
    ControlSpec{Kind::Label, kLogFile, "", {10, 216, 1010, 18}},
    ControlSpec{
        Kind::Label,
        kNote,
        "一次迁移整个网站，按分类、文章、图集、软件、商品、自定义模型、扩展字段、单页、tags、友情链接、"
        "自定义标记和广告、站点设置、会员（及会员组）、评论、留言、详情页URL、幻灯片的顺序。使用“DE数据库”页"
        "的登录、导入页的目标和区域代"
        "码、“原发布时间”"
        "“使用原文章ID”、“重置分类和文章”页的两个字段框、“自定义模型”页和“URL格式处理”页的"
        "设置。分类对应写成“2=12,3=13”（织梦分类ID=NUVOKCMS分类ID），未写的分类用原ID。"
        "勾选“使用原文章ID”时，已在目标库中的内容会跳过，停止后再次开始即可继续。"
        "填了NUVOKCMS网站根目录时，网站文件随数据复制（或从旧网址下载），旧网址改为站内地址；"
        "旧网址用逗号分隔，空则用织梦的站点根网址。",
        {1034, 6, 336, 162}},
};

// The old addresses, a group of its own: the tick and the new site right of
// the progress line, the [urls] templates under the note; an empty box takes
// the default.
constexpr std::array kUrlControls = {
    ControlSpec{Kind::CheckBox, kMakeRedirects, kMakeRedirects, {580, 107, 108, kRow}},
    ControlSpec{Kind::Edit, kNewSite, "", {746, 107, 274, kRow}, "新网站：", 54},
    ControlSpec{Kind::Edit, kContentUrl, "", {1070, 174, 130, kRow}, "内容：", 36},
    ControlSpec{Kind::Edit, kCategoryUrl, "", {1240, 174, 130, kRow}, "分类：", 36},
    ControlSpec{Kind::Edit, kListPageUrl, "", {1082, 206, 288, kRow}, "列表页：", 48},
};

}  // namespace

std::span<const PartBox> part_boxes() {
    static const std::vector<PartBox> boxes = [] {
        std::vector<PartBox> all;
        for (Part part : step_kinds::kAllParts)
            all.push_back({part, step_kinds::part_facts(part).page_label});
        return all;
    }();
    return boxes;
}

std::span<const ControlSpec> controls() {
    static const std::vector<ControlSpec> all = [] {
        std::vector<ControlSpec> specs(kFixedControls.begin(), kFixedControls.end());
        specs.insert(specs.end(), kUrlControls.begin(), kUrlControls.end());
        // Both the y of the first row of boxes and the line below which controls are moved.
        const int top = specs.front().place.y;
        int x = kPartsLeft, y = top;
        std::vector<ControlSpec> boxes;
        for (Part part : step_kinds::kAllParts) {
            const step_kinds::StepFacts& facts = step_kinds::part_facts(part);
            // A box that would pass the right edge starts the next row instead. With x at 700 and
            // a width of 120 the end would be 820, over 816, so the box goes to x 90 and y goes
            // from 6 to 34.
            if (x + facts.page_width > kPartsRight) x = kPartsLeft, y += kPartsRow;
            boxes.push_back(
                {Kind::CheckBox, facts.page_label, facts.page_label, {x, y, facts.page_width, kRow}});
            x += facts.page_width;
        }
        // y is now that of the last row, so y - top is the height added: 0 for one row, 28 for
        // two, which takes the start button from 72 to 100. Controls on the first row itself stay,
        // as their y equals top.
        for (ControlSpec& spec : specs)
            if (spec.place.x < kNoteColumn && spec.place.y > top) spec.place.y += y - top;
        // The boxes join only after the move. Those in the second row and below would pass the
        // same test and be shifted a second time.
        specs.insert(specs.end(), boxes.begin(), boxes.end());
        return specs;
    }();
    return all;
}

}  // namespace dede::site_page
