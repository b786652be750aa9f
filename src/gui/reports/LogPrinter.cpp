#include "gui/reports/LogPrinter.h"

#include "core/ports/Messages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextLayout>

namespace postrix::gui {

// The first page opens with begin(), so the count starts at 1 and an empty list of lines still
// returns 1.
int PrintLines(QPrinter& printer, const QStringList& lines, const QFont& font) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return 0;
    }
    // The font measured for the printer's resolution, so the page holds what the log list shows.
    QFont const printed(font, &printer);
    painter.setFont(printed);
    // Only the width and height are used below, as the painter's origin already lies at the page
    // area's corner.
    QRectF const page = printer.pageRect(QPrinter::DevicePixel);
    qreal const spacing = QFontMetricsF(printed, &printer).lineSpacing();
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    int pages = 1;
    qreal y = 0;
    // Every printed line starts a new page when it would not fit whole on this one.
    auto next_line = [&] {
        // With a page height of 1000 and a spacing of 300, lines go to 0, 300 and 600; at 900 the
        // next one would end at 1200, so it opens a new page. The test for y > 0 keeps a line
        // taller than the page from leaving an empty page before it.
        if (y > 0 && y + spacing > page.height()) {
            printer.newPage();
            ++pages;
            y = 0;
        }
    };
    for (const QString& text : lines) {
        QTextLayout layout(text, printed, &printer);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text this line takes, so it must be set before the next
            // createLine().
            line.setLineWidth(page.width());
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        // Each wrapped piece is placed on its own, so one long log line may continue on the next
        // page.
        for (int i = 0; i < layout.lineCount(); ++i) {
            next_line();
            layout.lineAt(i).draw(&painter, QPointF(0, y));
            y += spacing;
        }
        if (layout.lineCount() == 0) { // an empty log line still takes its line
            next_line();
            y += spacing;
        }
    }
    painter.end();
    return pages;
}

void PrintLog(const QListWidget& log, Prompts& prompts, QWidget* parent) {
    if (log.count() == 0) {
        prompts.beep();
        prompts.message(msg::kNoLogToPrint);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Postrix Log"));
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    QStringList lines;
    lines.reserve(log.count());
    for (int i = 0; i < log.count(); ++i) {
        lines << log.item(i)->text();
    }
    PrintLines(printer, lines, log.font());
}

} // namespace postrix::gui
