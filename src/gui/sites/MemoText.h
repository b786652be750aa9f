// How a memo's text and a list of stored lines convert into each other, keeping every line, blank ones too.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace postrix::gui {

// One entry per memo line; none for an empty memo.
inline std::vector<std::string> MemoLines(const QString& text) {
    std::vector<std::string> lines;
    if (text.isEmpty()) {
        return lines;
    }
    for (QString const& line : text.split(QLatin1Char('\n'))) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

inline QString MemoText(const std::vector<std::string>& lines) {
    QStringList text;
    for (auto const& line : lines) {
        text << QString::fromStdString(line);
    }
    return text.join(QLatin1Char('\n'));
}

} // namespace postrix::gui
