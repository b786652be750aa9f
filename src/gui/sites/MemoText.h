// How a memo's text and a list of stored lines convert into each other, keeping every line, blank ones too;
// and how the script and category editors show that text and offer their edit menu.
#pragma once

#include <QAction>
#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <string>
#include <type_traits>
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

// A script or category editor shows its lines as stored: a fixed-pitch font so columns and blanks line up,
// and no wrapping, so every line break on screen is one in the text and a long line scrolls sideways.
inline void ShowAsStoredLines(QPlainTextEdit& memo) {
    memo.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    if (memo.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
        memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

// The editor's own menu (Undo, Cut, Copy, Paste, Select All, ...) with `extra` after a separator. The
// caller owns the menu.
template <class Editor> QMenu* EditMenu(Editor& editor, QAction* extra) {
    QMenu* menu = editor.createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(extra);
    return menu;
}

// Right-clicking the editor opens EditMenu; editors without an extra item keep Qt's own menu. A memo's click
// lands on its viewport, whose coordinates the position is given in.
template <class Editor> void OfferEditMenu(Editor& editor, QAction* extra) {
    editor.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&editor, &QWidget::customContextMenuRequested, &editor, [&editor, extra](QPoint pos) {
        QWidget const* surface = &editor;
        if constexpr (std::is_base_of_v<QAbstractScrollArea, Editor>) {
            surface = editor.viewport();
        }
        // Not modal, as Qt's own menu of a text editor.
        QMenu* menu = EditMenu(editor, extra);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(surface->mapToGlobal(pos));
    });
}

} // namespace postrix::gui
