/*
 * Counts the statements and connects in progress, so that nested ones share a single entry on Qt's
 * override cursor stack.
 */
#include "window/WaitCursor.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

namespace harvoln {

TWaitCursor::~TWaitCursor()
{
    // Destroyed midway, whatever the depth, there is one entry to take back.
    if (depth_ > 0 && qGuiApp != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

void TWaitCursor::BeforeStatement(Connection&, const QByteArray&)
{
    Begin();
}

void TWaitCursor::AfterStatement(Connection&)
{
    End();
}

void TWaitCursor::BeforeConnect(Connection&)
{
    Begin();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->repaint();
}

void TWaitCursor::AfterConnect(Connection&)
{
    End();
}

void TWaitCursor::Begin()
{
    if (qGuiApp == nullptr)
        return;
    // The step from 0 to 1 sets the cursor; a nested begin (1 to 2) leaves it alone.
    if (depth_++ == 0)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void TWaitCursor::End()
{
    if (qGuiApp == nullptr || depth_ == 0)
        return;
    if (--depth_ == 0)
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace harvoln
