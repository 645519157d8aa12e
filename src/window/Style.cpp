/*
 * Applies a style sheet from the program's resources on top of Qt's Fusion style, and picks the
 * window font from the installed families. A failed load returns before the application is
 * touched.
 */
#include "window/Style.h"

#include "window/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStyleFactory>

namespace harvoln {

bool TrySetStyle(QApplication& application, const QString& name)
{
    QFile file(QStringLiteral(":/styles/") + name + QStringLiteral(".qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        CurrentDialogs().Show(
            {ApplicationTitle(), QStringLiteral("Nie znaleziono stylu \"%1\".").arg(name), mtError, mbClose, false});
        return false;
    }
    const QString sheet = QString::fromUtf8(file.readAll());
    // The sheet draws on a plain base that looks the same on every system.
    if (QStyle* base = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(base);
    application.setStyleSheet(sheet);
    return true;
}

QString UiFontFamily()
{
    const QStringList installed = QFontDatabase::families();
    // The order is the preference: the first installed name wins, whatever its letter case in the
    // system's list.
    for (const char* family : {"Tahoma", "DejaVu Sans", "Liberation Sans", "Noto Sans", "Arial"}) {
        const QString name = QString::fromLatin1(family);
        if (installed.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont UiFont()
{
    QFont font(UiFontFamily());
    // A size in pixels, unlike one in points, does not change with the screen's dots per inch.
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace harvoln
