#include "app/Resources.h"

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
