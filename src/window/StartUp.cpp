#include "window/StartUp.h"

#include "window/Pictures.h"
#include "window/Style.h"

#include <QApplication>

namespace harvoln {

void ConfigureApplication(QApplication& application)
{
    // The title comes first: the style's error box is captioned with it.
    QApplication::setApplicationName(QStringLiteral("HARVOLN"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    QApplication::setWindowIcon(pictures::ProgramIcon());
    QApplication::setFont(UiFont());
    TrySetStyle(application, kVisualStyle);
}

}  // namespace harvoln
