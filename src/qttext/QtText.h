// The core's UTF-8 text (std::string, std::string_view) to and from Qt's QString, for every Qt front part.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace postrix {

// The view need not end in a NUL: its size bounds the text, and a NUL inside it is kept.
inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) {
    QByteArray const utf8 = text.toUtf8();
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

} // namespace postrix
