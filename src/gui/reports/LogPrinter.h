// Print Log: the run log's lines on a printer, in the log list's font, page after page.
#pragma once

#include "core/ports/Prompts.h"

#include <QStringList>

class QFont;
class QListWidget;
class QPrinter;
class QWidget;

namespace postrix::gui {

// Prints each line as one text line in font; a line wider than the page wraps onto the next printed lines
// (a log line is never cut short). Returns the number of pages printed, 0 when the printer did not start.
int PrintLines(QPrinter& printer, const QStringList& lines, const QFont& font);

// The Submit page's Print Log: "You do not have a log to print." for an empty log; otherwise the print
// dialog, and the log's lines printed in its font unless the dialog is cancelled.
void PrintLog(const QListWidget& log, Prompts& prompts, QWidget* parent);

} // namespace postrix::gui
