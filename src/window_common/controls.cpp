/*
 * Creates the Qt widgets a window is made of. Each add function constructs its widget under the
 * given parent, passes it through placed for name and position, and then sets what is particular
 * to that kind. Qt deletes children with their parent, so callers use the returned pointers
 * without deleting them.
 */
#include "window_common/controls.h"

#include <QHeaderView>

#include "window_common/staging_table_model.h"

namespace dede {
namespace {

// Returns the widget with its own type, so callers can go on setting it up without a cast. The
// position is relative to the parent, and no layout moves it later.
template <typename Widget>
Widget* placed(Widget* widget, std::string_view name, Place place) {
    widget->setObjectName(qt_text(name));
    widget->setGeometry(place.x, place.y, place.width, place.height);
    return widget;
}

}  // namespace

QPushButton* add_button(QWidget* parent, std::string_view name, std::string_view caption, Place place) {
    return placed(new QPushButton(qt_text(caption), parent), name, place);
}

QLineEdit* add_line_edit(QWidget* parent, std::string_view name, std::string_view text, Place place) {
    return placed(new QLineEdit(qt_text(text), parent), name, place);
}

QPlainTextEdit* add_text_box(QWidget* parent, std::string_view name, std::string_view text, Place place) {
    return placed(new QPlainTextEdit(qt_text(text), parent), name, place);
}

QLabel* add_label(QWidget* parent, std::string_view name, std::string_view text, Place place) {
    auto* label = placed(new QLabel(qt_text(text), parent), name, place);
    label->setWordWrap(true);
    return label;
}

QCheckBox* add_check_box(QWidget* parent, std::string_view name, std::string_view caption, Place place) {
    return placed(new QCheckBox(qt_text(caption), parent), name, place);
}

QRadioButton* add_radio_button(QWidget* parent, std::string_view name, std::string_view caption,
                               Place place) {
    return placed(new QRadioButton(qt_text(caption), parent), name, place);
}

QProgressBar* add_progress_bar(QWidget* parent, std::string_view name, Place place) {
    auto* bar = placed(new QProgressBar(parent), name, place);
    // Qt starts a bar below its minimum, without a progress value; 0 makes it a bar that has begun
    // at nothing.
    bar->setValue(0);
    return bar;
}

QListWidget* add_list_box(QWidget* parent, std::string_view name, Place place) {
    return placed(new QListWidget(parent), name, place);
}

QTableView* add_staging_view(QWidget* parent, std::string_view name, StagingList& list, Place place) {
    auto* view = placed(new QTableView(parent), name, place);
    // The model has to be in place before the widths are set below: without it the header has no
    // columns to size.
    view->setModel(new StagingTableModel(list, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Stops editing by mouse and keyboard only; the program can still change the cells' data.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setVisible(false);
    // Fixed row heights keep long lists cheap to lay out.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(20);
    const auto& columns = list.columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        view->setColumnWidth(static_cast<int>(i), columns[i].width);
    return view;
}

QTabWidget* add_tabs(QWidget* parent, std::string_view name, Place place) {
    return placed(new QTabWidget(parent), name, place);
}

QWidget* add_page(QTabWidget* tabs, std::string_view caption) {
    // A page takes no Place, because the tab control sizes its pages itself.
    auto* page = new QWidget(tabs);
    tabs->addTab(page, qt_text(caption));
    return page;
}

}  // namespace dede
