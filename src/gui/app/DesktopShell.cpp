#include "gui/app/DesktopShell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace postrix::gui {

bool DesktopShell::OpenUrl(std::string_view url) {
    return QDesktopServices::openUrl(
        QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode));
}

} // namespace postrix::gui
