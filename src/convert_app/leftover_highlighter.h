#pragma once
// Marks the DedeCMS tags that a conversion left in the code box, so the user
// sees at a glance what to convert by hand.

#include <QSyntaxHighlighter>

namespace dede {

class LeftoverHighlighter : public QSyntaxHighlighter {
public:
    explicit LeftoverHighlighter(QTextDocument* document);

    // On after a conversion, off when a snippet or nothing replaces the text.
    void set_marking(bool marking);

protected:
    // A leftover never spans lines, so each line is scanned on its own.
    void highlightBlock(const QString& text) override;

private:
    bool marking_ = false;
};

}  // namespace dede
