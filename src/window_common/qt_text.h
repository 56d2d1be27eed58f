#pragma once
// Text crosses into Qt and back as UTF-8, here and nowhere else.

#include <QString>
#include <string>
#include <string_view>

namespace dede {

inline QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string std_text(const QString& text) { return text.toStdString(); }

}  // namespace dede
