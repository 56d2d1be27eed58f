#pragma once
// Building blocks for the windows: each control gets its objectName (its
// control name), its caption or default text and its place.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <string_view>

#include "common/staging_list.h"
#include "window_common/qt_text.h"

namespace dede {

struct Place {
    int x, y, width, height;
};

QPushButton* add_button(QWidget* parent, std::string_view name, std::string_view caption, Place place);
QLineEdit* add_line_edit(QWidget* parent, std::string_view name, std::string_view text, Place place);
QPlainTextEdit* add_text_box(QWidget* parent, std::string_view name, std::string_view text, Place place);
QLabel* add_label(QWidget* parent, std::string_view name, std::string_view text, Place place);
QCheckBox* add_check_box(QWidget* parent, std::string_view name, std::string_view caption, Place place);
QRadioButton* add_radio_button(QWidget* parent, std::string_view name, std::string_view caption, Place place);
QProgressBar* add_progress_bar(QWidget* parent, std::string_view name, Place place);
QListWidget* add_list_box(QWidget* parent, std::string_view name, Place place);
// A report-style view over a staging list, with the list's headers and widths.
QTableView* add_staging_view(QWidget* parent, std::string_view name, StagingList& list, Place place);
QTabWidget* add_tabs(QWidget* parent, std::string_view name, Place place);
// A page of `tabs` with the given caption; returns the page to place controls on.
QWidget* add_page(QTabWidget* tabs, std::string_view caption);

}  // namespace dede
