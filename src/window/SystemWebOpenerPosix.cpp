#include "window/SystemWebOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace harvoln {

void OpenWithSystem(const QString& address, quintptr ownerWindow)
{
    // The default browser through the desktop's URL handler, which needs no
    // owner window.
    Q_UNUSED(ownerWindow);
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

}  // namespace harvoln
