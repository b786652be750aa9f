#include "gui/app/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function of the global namespace, so it is called from one here; the
// static library's resources would otherwise be dropped by the linker.
static void InitPostrixResources() {
    Q_INIT_RESOURCE(postrix);
}

namespace postrix::gui {

void InitResources() {
    InitPostrixResources();
}

} // namespace postrix::gui

namespace postrix::gui {

QPixmap Picture(const QString& path, qreal device_pixel_ratio) {
    InitResources();
    if (device_pixel_ratio > 1.0) {
        QString sharp = path;
        sharp.insert(sharp.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        QPixmap picture(sharp);
        if (!picture.isNull()) {
            picture.setDevicePixelRatio(2.0);
            return picture;
        }
    }
    return QPixmap(path);
}

} // namespace postrix::gui
