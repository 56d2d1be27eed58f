/*
 * Lays out the converter window at fixed places and connects its buttons. The constructor makes
 * the outer tab control, adds each page before its build function places controls on it, and puts
 * the links in last. The handlers hold little logic: they call the code box and folder functions
 * with the window's one WidgetForm. Those functions address controls by name, so the controls they
 * use must keep the names from converter_controls.
 */
#include "convert_app/convert_window.h"

#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QUrl>
#include <algorithm>
#include <array>
#include <filesystem>

#include "convert_app/code_conversion.h"
#include "convert_app/converter_controls.h"
#include "convert_app/folder_conversion.h"
#include "convert_app/leftover_highlighter.h"
#include "convert_app/results_directory.h"
#include "convert_app/snippets.h"
#include "convert_app/usage_text.h"
#include "window_common/controls.h"
#include "window_common/screen_fit.h"

namespace dede {
namespace {

// The window's size where the screen has room for it; it grows no larger.
constexpr QSize kDesignedSize{1200, 523};

constexpr char kTitle[] = "DEDE模板一键转NUVOKCMS模板V3.2.1 —— dede2nuvok 项目出品，说明见 README.md";

// Places of the converter's controls count from the tab control's own corner,
// tab strip included; a page starts below the strip, inside the frame.
class TabControl : public QTabWidget {
public:
    TabControl(QWidget* parent, std::string_view name, Place place) : QTabWidget(parent) {
        setObjectName(qt_text(name));
        setGeometry(place.x, place.y, place.width, place.height);
    }

    // Asks the style where the page area starts, as that depends on the strip and frame it draws.
    // initStyleOption is protected in QTabWidget, so this needs a subclass. The strip is measured
    // as it stands at the call, so callers add a page before they use on_page.
    QPoint page_origin() const {
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).topLeft();
    }

    // `place` in the tab control's coordinates, as a place on one of its
    // pages; a control that would reach into the frame on the left starts at
    // the page's edge.
    Place on_page(Place place) const {
        const QPoint origin = page_origin();
        // With a page origin of (2, 24), {0, 26, 130, 32} becomes {0, 2, 130, 32}: x would be -2
        // and is held at 0, while y is not held and the size stays.
        return {std::max(0, place.x - origin.x()), place.y - origin.y(), place.width, place.height};
    }
};

// In the table below each button starts 6 pixels after the one before it ends, as 271 + 80 + 6 =
// 357, so a changed width moves the buttons that follow.
struct ButtonPlace {
    int x, width;
};

// The six snippet buttons of each page, in snippet order.
constexpr std::array<ButtonPlace, 6> kSnippetPlaces = {
    {{271, 80}, {357, 80}, {443, 93}, {542, 80}, {628, 80}, {714, 80}}};
// Numbers 1 to 4 belong to the convert and search buttons. Six snippets from 5 on take 5 to 10, so
// the mobile page starts at 11 and no name is used twice.
constexpr int kPcFirstSnippetButton = 5;
constexpr int kMobileFirstSnippetButton = 11;
constexpr int kButtonRowY = 26;
constexpr int kButtonHeight = 32;

struct CodePage {
    std::string_view caption;
    std::string_view convert_button, convert_caption;
    TextConversion convert;
    std::string_view search_button, search_caption;
    TextConversion search;
    int first_snippet_button;
};

std::string button_name(int number) { return "按钮" + std::to_string(number); }

// The README installed with the program (PREFIX/bin beside PREFIX/share/doc),
// else the one of the tree the program was built from.
QString readme_path(const std::string& program_dir) {
    // With program_dir /opt/app/bin the ".." leads to /opt/app, and lexically_normal below takes
    // "bin/.." out of the path. A path that cannot be examined counts as not there.
    const std::filesystem::path installed = std::filesystem::path(program_dir) / ".." / DEDE_INSTALLED_README;
    std::error_code error;
    if (std::filesystem::is_regular_file(installed, error)) {
        return QString::fromStdString(installed.lexically_normal().string());
    }
    return QStringLiteral(DEDE_README_PATH);
}

QString readme_link(std::string_view caption, const std::string& program_dir) {
    const QString url = QUrl::fromLocalFile(readme_path(program_dir)).toString();
    // One arg() call fills both places in a single pass, so a percent sign and digit in the path
    // are not taken for a place marker.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(url, qt_text(caption));
}

// Declared ahead because the constructor uses them before their definitions; the unnamed namespace
// opened again below it is the same one.
void build_code_page(QWidget* page, const TabControl& outer, WidgetForm& form);
void build_batch_page(QWidget* page, const TabControl& outer, WidgetForm& form,
                      const std::string& program_dir);
void build_usage_page(QWidget* page, const TabControl& outer);
void add_links(QWidget* window, const std::string& program_dir);

}  // namespace

ConvertWindow::ConvertWindow(std::string program_dir)
    : form_(*this, log_), program_dir_(std::move(program_dir)) {
    setWindowTitle(qt_text(kTitle));
    // Its controls keep their places; a smaller screen scrolls them.
    QWidget* content = add_scrolled_content(this);
    auto* pages = new TabControl(content, "选择夹1", {5, 6, 1183, 480});
    build_code_page(add_page(pages, "代码转换"), *pages, form_);
    // The member is passed because the convert button's handler keeps a reference to it; a local
    // string would be gone by the first click.
    build_batch_page(add_page(pages, "文件批量转换"), *pages, form_, program_dir_);
    build_usage_page(add_page(pages, "使用教程"), *pages);
    // Comes after the tab control: later siblings lie on top in Qt, and the links (y 5 to 29)
    // overlap the tab control, which starts at y 6.
    add_links(content, program_dir_);
    content->setMinimumSize(kDesignedSize);
    setMaximumSize(kDesignedSize);
    resize(size_on_screen(*this, kDesignedSize));
}

namespace {

void build_code_page(QWidget* page, const TabControl& outer, WidgetForm& form) {
    QPlainTextEdit* code_box =
        add_text_box(page, converter::kCodeBox, "", outer.on_page({6, 138, 1171, 334}));
    code_box->setLineWrapMode(QPlainTextEdit::NoWrap);
    code_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    code_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    use_crlf_line_breaks(*code_box);
    auto* highlighter = new LeftoverHighlighter(code_box->document());
    // Marking goes on with a conversion and off with a snippet or with clearing, in step with the
    // leftover count, which is set and emptied by the same actions.
    const auto convert_and_mark = [&form, highlighter](TextConversion conversion) {
        convert_code_box(form, conversion);
        highlighter->set_marking(true);
    };

    auto* kinds = new TabControl(page, "选择夹2", outer.on_page({6, 29, 1170, 65}));
    const CodePage code_pages[] = {
        {"PC端", "按钮1", "PC端代码转换", convert_pc_code, "按钮2", "PC端搜索列表替换",
         convert_pc_search_code, kPcFirstSnippetButton},
        {"手机端", "按钮4", "手机端代码转换", convert_mobile_code, "按钮3", "手机端搜索列表替换",
         convert_mobile_search_code, kMobileFirstSnippetButton},
    };
    for (const CodePage& code_page : code_pages) {
        QWidget* tab = add_page(kinds, code_page.caption);
        auto* convert = add_button(tab, code_page.convert_button, code_page.convert_caption,
                                   kinds->on_page({0, kButtonRowY, 130, kButtonHeight}));
        // `code_pages` is gone by the time a button is clicked, so the handlers copy the function
        // pointer out of it.
        QObject::connect(
            convert, &QPushButton::clicked, page,
            [convert_and_mark, conversion = code_page.convert] { convert_and_mark(conversion); });
        auto* search = add_button(tab, code_page.search_button, code_page.search_caption,
                                  kinds->on_page({135, kButtonRowY, 130, kButtonHeight}));
        QObject::connect(search, &QPushButton::clicked, page,
                         [convert_and_mark, conversion = code_page.search] { convert_and_mark(conversion); });
        for (std::size_t i = 0; i < kSnippetPlaces.size(); ++i) {
            // The handler below keeps a reference to this entry, so snippets() has to hand out
            // storage that outlives the button, with at least as many entries as kSnippetPlaces.
            const Snippet& snippet = snippets()[i];
            const ButtonPlace place = kSnippetPlaces[i];
            auto* button = add_button(tab, button_name(code_page.first_snippet_button + static_cast<int>(i)),
                                      snippet.caption,
                                      kinds->on_page({place.x, kButtonRowY, place.width, kButtonHeight}));
            QObject::connect(button, &QPushButton::clicked, page, [&form, &snippet, highlighter] {
                insert_snippet(form, snippet.text);
                highlighter->set_marking(false);
            });
        }
    }

    auto* clear = add_button(page, "清空结果", "清空结果", outer.on_page({6, 100, 130, 32}));
    QObject::connect(clear, &QPushButton::clicked, page, [&form, highlighter] {
        clear_code_box(form);
        highlighter->set_marking(false);
    });
    add_label(page, converter::kLeftoverLabel, "", outer.on_page({146, 100, 300, 32}));
    // Beside the code buttons: the completing stage after the nine, on unless
    // the user wants the nine stages' output alone.
    add_check_box(page, converter::kCompleteBox, "补全转换", outer.on_page({452, 100, 120, 32}))
        ->setChecked(true);
}

void build_batch_page(QWidget* page, const TabControl& outer, WidgetForm& form,
                      const std::string& program_dir) {
    add_line_edit(page, converter::kFolderBox, "", outer.on_page({6, 31, 413, 32}));
    auto* choose = add_button(page, "打开目录1", "打开目录", outer.on_page({424, 31, 120, 32}));
    QObject::connect(choose, &QPushButton::clicked, page, [&form] { choose_source_folder(form); });
    auto* convert = add_button(page, "PC转换", "一键批量转换", outer.on_page({552, 31, 120, 32}));
    // results_directory is asked at each click, not once when the window is built.
    QObject::connect(convert, &QPushButton::clicked, page,
                     [&form, &program_dir] { convert_folder(form, results_directory(program_dir)); });
    // Unticked keeps the folder's own files; ticking or unticking lists the
    // chosen folder again.
    auto* subfolders =
        add_check_box(page, converter::kSubfoldersBox, "包含子文件夹", outer.on_page({684, 31, 150, 32}));
    QObject::connect(subfolders, &QCheckBox::toggled, page, [&form] { list_source_folder(form); });
    add_list_box(page, converter::kFileList, outer.on_page({6, 72, 1171, 400}));
}

void build_usage_page(QWidget* page, const TabControl& outer) {
    QPlainTextEdit* usage = add_text_box(page, "编辑框3", usage_text(), outer.on_page({6, 30, 1171, 439}));
    // Lines wrap at the box's edge, as there is no scroll bar to reach the rest of a long one.
    usage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    usage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    usage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    use_crlf_line_breaks(*usage);
}

void add_links(QWidget* window, const std::string& program_dir) {
    // We have no web site: every link opens the project's README.
    struct Link {
        std::string_view name, caption;
        Place place;
    };
    const Link links[] = {
        {"超级链接框3", "使用说明", {249, 5, 104, 24}},
        {"超级链接框4", "常见问题", {367, 5, 104, 24}},
        {"超级链接框2", "dede2nuvok 项目", {485, 5, 146, 24}},
    };
    for (const Link& link : links) {
        QLabel* label = add_label(window, link.name, "", link.place);
        label->setWordWrap(false);
        label->setText(readme_link(link.caption, program_dir));
        // Without this a QLabel only emits linkActivated, and a click would open nothing.
        label->setOpenExternalLinks(true);
    }
}

}  // namespace
}  // namespace dede
