#pragma once
// Start-up settings of the application object: title, version, visual
// style, font and program icon.
#include <QString>

class QApplication;

namespace harvoln {

inline const QString kVisualStyle = QStringLiteral("Windows10 Blue");

void ConfigureApplication(QApplication& application);

}  // namespace harvoln
