// How a memo's text and a list of stored lines convert into each other, keeping every line, blank ones too.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <string>
#include <vector>

namespace postrix::gui {

// The editor's text exactly as typed or loaded, lines separated by '\n'. QPlainTextEdit::toPlainText()
// turns every no-break space into a plain space, which would change stored text the user never touched;
// the document's raw text keeps it, and only its paragraph and line separators become line breaks.
inline QString EditorText(const QPlainTextEdit& memo) {
    QString text = memo.document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            c = QLatin1Char('\n');
        }
    }
    return text;
}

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

// The editor's lines, read through EditorText.
inline std::vector<std::string> MemoLines(const QPlainTextEdit& memo) {
    return MemoLines(EditorText(memo));
}

inline QString MemoText(const std::vector<std::string>& lines) {
    QStringList text;
    for (auto const& line : lines) {
        text << QString::fromStdString(line);
    }
    return text.join(QLatin1Char('\n'));
}

} // namespace postrix::gui
