// The pictures compiled into the program; registered once before the first window uses them.
#pragma once

#include <QPixmap>
#include <QString>

namespace postrix::gui {

// Safe to call any number of times.
void InitResources();

// A compiled-in picture for a screen of the given device pixel ratio: "name@2x.png" above a ratio of 1
// (marked as such, so it shows at the same size, only sharper), otherwise "name.png".
QPixmap Picture(const QString& path, qreal device_pixel_ratio);

} // namespace postrix::gui
