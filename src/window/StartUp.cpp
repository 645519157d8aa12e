#include "window/StartUp.h"

#include "window/Pictures.h"
#include "window/Style.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace harvoln {

void ConfigureApplication(QApplication& application)
{
    // The title comes first: the style's error box is captioned with it.
    QApplication::setApplicationName(QStringLiteral("HARVOLN"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    QApplication::setWindowIcon(pictures::ProgramIcon());
    QApplication::setFont(UiFont());
    TrySetStyle(application, kVisualStyle);
    LoadPolishQtTexts(application);
}

bool LoadPolishQtTexts(QApplication& application)
{
    // Beside the program first (a Windows installation carries its own),
    // then Qt's own translations folder.
    auto* translator = new QTranslator(&application);
    for (const QString& folder : {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (translator->load(QStringLiteral("qtbase_pl"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;  // Qt's English texts then stay
}

}  // namespace harvoln
