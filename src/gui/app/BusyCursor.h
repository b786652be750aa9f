// The hourglass over the whole screen while a record loads or saves; the normal cursor again when it goes.
#pragma once

#include <QApplication>
#include <QCursor>

namespace postrix::gui {

// One cursor shape over the whole application for as long as the object lives; the previous one after.
class OverrideCursor {
public:
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(QCursor(shape)); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

class BusyCursor : public OverrideCursor {
public:
    BusyCursor() : OverrideCursor(Qt::WaitCursor) {}
};

} // namespace postrix::gui
