#pragma once
// Windows that fit a small screen and grow on a large one: controls placed
// by their coordinates sit on a content widget inside a scroll area, which
// scrolls rather than letting the window open wider than the screen or one
// control lie over another.

#include <QSize>
#include <QWidget>

namespace dede {

// A content widget inside a scroll area that fills `holder`; place the
// controls on it, then call `hold_children`.
QWidget* add_scrolled_content(QWidget* holder);

// The content never gets smaller than the box around its controls (plus
// `margin` right and below): a smaller holder scrolls instead.
void hold_children(QWidget* content, int margin);

// `designed`, but no larger than the room the window's screen leaves (its
// frame and a task bar allowed for).
QSize size_on_screen(const QWidget& window, QSize designed);

}  // namespace dede
