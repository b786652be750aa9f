// The hourglass over the whole screen while a record loads or saves; the normal cursor again when it goes.
#pragma once

#include <QApplication>
#include <QCursor>

namespace postrix::gui {

class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace postrix::gui
