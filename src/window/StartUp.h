#pragma once
// Start-up settings of the application object: title, version, visual
// style, font, program icon and the language of Qt's own texts.
#include <QString>

class QApplication;

namespace harvoln {

inline const QString kVisualStyle = QStringLiteral("Windows10 Blue");

void ConfigureApplication(QApplication& application);

// Qt's own texts (context menus of the fields and the log, standard buttons)
// in Polish, as the rest of the program. False when Qt's Polish translation
// is not installed.
bool LoadPolishQtTexts(QApplication& application);

}  // namespace harvoln
