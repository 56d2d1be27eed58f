/*
 * Puts fixed-position controls on a scrollable page and limits a window's size to its screen.
 * hold_children measures the controls as they stand, so it must run after they are placed.
 */
#include "window_common/screen_fit.h"

#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace dede {

namespace {
// The window's frame and title bar, which the available room must hold too.
constexpr int kFrameAllowance = 40;
}  // namespace

QWidget* add_scrolled_content(QWidget* holder) {
    auto* scroll = new QScrollArea(holder);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows with the holder but stops shrinking at its minimum size, which
    // hold_children sets.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return content;
}

void hold_children(QWidget* content, int margin) {
    QRect area;
    for (const QWidget* child : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        area |= child->geometry();
    // QRect's right() is the last pixel inside: x 10 and width 100 give 109, hence the 1.
    content->setMinimumSize(area.right() + 1 + margin, area.bottom() + 1 + margin);
}

QSize size_on_screen(const QWidget& window, QSize designed) {
    const QScreen* screen = window.screen();
    if (!screen) return designed;
    const QSize room = screen->availableGeometry().size() - QSize(kFrameAllowance / 2, kFrameAllowance);
    // Width and height are limited separately.
    return designed.boundedTo(room);
}

}  // namespace dede
