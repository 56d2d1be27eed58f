/*
 * Turns table entries into widgets on a parent. build_controls hands each entry in table order to
 * build_control, whose switch picks the widget for the entry's Kind and adds what that kind needs,
 * such as masking. An entry with label text gets a second widget beside it. Staging views are the
 * one kind that calls the caller's lookup, with the entry's name.
 */
#include "migrator_window/control_spec.h"

#include <QLineEdit>
#include <limits>
#include <string>

#include "window_common/widget_form.h"

namespace dede {
namespace {

constexpr int kUnlimitedLength = std::numeric_limits<int>::max();

// The label ends where the box begins: a box at x 150 with label_width 140 gets a label from x 10
// to 150, at the box's own y and height.
void build_label(QWidget* parent, const ControlSpec& box) {
    const Place place{box.place.x - box.label_width, box.place.y, box.label_width, box.place.height};
    add_label(parent, std::string(box.name) + "标签", box.label, place);
}

void build_control(QWidget* parent, const ControlSpec& spec, const StagingListLookup& lists) {
    using Kind = ControlSpec::Kind;
    switch (spec.kind) {
        case Kind::Button:
            add_button(parent, spec.name, spec.text, spec.place);
            break;
        case Kind::Edit:
            add_line_edit(parent, spec.name, spec.text, spec.place);
            break;
        case Kind::ListEdit:
            add_line_edit(parent, spec.name, spec.text, spec.place)->setMaxLength(kUnlimitedLength);
            break;
        case Kind::PathEdit: {
            QLineEdit* box = add_line_edit(parent, spec.name, spec.text, spec.place);
            // The box is also the connection's context object, so Qt drops the handler with the
            // box and the captured pointer cannot outlive it.
            QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
                box->setToolTip(text);
                // Moving the cursor while the user edits the middle of a path would throw them to
                // its end after each key, so this waits until the box has no focus.
                if (!box->hasFocus()) box->setCursorPosition(static_cast<int>(text.size()));
            });
            break;
        }
        case Kind::Secret:
            add_line_edit(parent, spec.name, spec.text, spec.place)->setEchoMode(QLineEdit::Password);
            break;
        case Kind::TextBox:
            // Multi-line boxes read back with CR LF, as the log writes its lines.
            use_crlf_line_breaks(*add_text_box(parent, spec.name, spec.text, spec.place));
            break;
        case Kind::CheckBox:
            add_check_box(parent, spec.name, spec.text, spec.place);
            break;
        case Kind::RadioButton:
            add_radio_button(parent, spec.name, spec.text, spec.place);
            break;
        case Kind::Label:
            add_label(parent, spec.name, spec.text, spec.place);
            break;
        case Kind::ProgressBar:
            add_progress_bar(parent, spec.name, spec.place);
            break;
        case Kind::StagingView:
            add_staging_view(parent, spec.name, lists(spec.name), spec.place);
            break;
    }
    if (!spec.label.empty()) build_label(parent, spec);
}

}  // namespace

void build_controls(QWidget* parent, std::span<const ControlSpec> controls, const StagingListLookup& lists) {
    for (const ControlSpec& spec : controls) build_control(parent, spec, lists);
}

}  // namespace dede
