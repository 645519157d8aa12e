#include "window/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace harvoln {

TWaitCursor::~TWaitCursor()
{
    if (depth_ > 0 && qGuiApp != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

void TWaitCursor::BeforeStatement(Connection&, const QByteArray&)
{
    if (qGuiApp == nullptr)
        return;
    if (depth_++ == 0)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void TWaitCursor::AfterStatement(Connection&)
{
    if (qGuiApp == nullptr || depth_ == 0)
        return;
    if (--depth_ == 0)
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace harvoln
