#pragma once
// The controls of the migrator window as data: one entry per control, with
// its objectName, caption or default text, place and the label beside it.

#include <QWidget>
#include <functional>
#include <span>
#include <string_view>

#include "common/staging_list.h"
#include "window_common/controls.h"

namespace dede {

struct ControlSpec {
    enum class Kind {
        Button,
        Edit,
        // A one-line box for an id list or a pattern: without Qt's cap of
        // 32767 characters, which would cut a long pasted list in the middle
        // of a number without notice.
        ListEdit,
        // An edit box whose text is a password: shown masked.
        Secret,
        // A one-line box for a file or folder: it shows the end of its path,
        // where the file's name is, and the whole path as its tip.
        PathEdit,
        TextBox,
        CheckBox,
        // One of a choice; the choice is grouped by whoever owns it.
        RadioButton,
        Label,
        StagingView,
        ProgressBar,
    };
    Kind kind;
    std::string_view name;
    // Caption of a button, check box or label; default text of an edit box.
    std::string_view text;
    Place place;
    // A label left of an edit box, `label_width` wide, named after the box.
    std::string_view label = {};
    int label_width = 0;
};

// The controls of one page of the tab control, counted from 1.
struct PageControls {
    int page;
    std::span<const ControlSpec> controls;
};

// The staging list that a staging view shows, by the view's name.
using StagingListLookup = std::function<StagingList&(std::string_view name)>;

// Places the controls on `parent`; a label's objectName is the box's name
// followed by "标签".
void build_controls(QWidget* parent, std::span<const ControlSpec> controls, const StagingListLookup& lists);

// Positions inside a tab control's page, given from the tab control's corner.
constexpr Place in_page(Place place) {
    // Tab bar and frame above and left of a page.
    constexpr int kLeft = 2, kTop = 25;
    return {place.x - kLeft, place.y - kTop, place.width, place.height};
}

}  // namespace dede
