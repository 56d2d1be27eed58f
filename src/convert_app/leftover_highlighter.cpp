/*
 * Colours the DedeCMS tags still present in a text document while marking is on. Qt calls
 * highlightBlock for blocks whose text changes, and switching the flag runs it over the whole
 * document. A block that sets no format loses its earlier colours, which is how switching off
 * clears them.
 */
#include "convert_app/leftover_highlighter.h"

#include <QColor>
#include <QTextCharFormat>

#include "convert_rules/leftover_scan.h"

namespace dede {
namespace {

QTextCharFormat leftover_format() {
    QTextCharFormat format;
    format.setForeground(QColor(0xC0, 0x00, 0x00));
    format.setBackground(QColor(0xFF, 0xE4, 0xE1));
    return format;
}

}  // namespace

LeftoverHighlighter::LeftoverHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void LeftoverHighlighter::set_marking(bool marking) {
    if (marking == marking_) return;
    marking_ = marking;
    rehighlight();
}

void LeftoverHighlighter::highlightBlock(const QString& text) {
    if (!marking_) return;
    static const QTextCharFormat format = leftover_format();
    // Columns count characters; Qt places count UTF-16 units, two for a
    // character outside the Basic Multilingual Plane.
    qsizetype unit = 0;
    // Both counters carry over between leftovers, so these must come in rising column order. With
    // a two-unit character and a letter before a tag at column 3, unit goes 0, 2, 3.
    std::size_t column = 1;
    for (const Leftover& leftover : find_leftovers(text.toStdString())) {
        for (; column < leftover.column && unit < text.size(); ++column)
            unit += text.at(unit).isHighSurrogate() ? 2 : 1;
        const qsizetype length = QString::fromStdString(leftover.text).size();
        setFormat(static_cast<int>(unit), static_cast<int>(length), format);
    }
}

}  // namespace dede
