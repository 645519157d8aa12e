#pragma once
// The program's look: the visual styles carried inside the program and the
// window font.
#include <QFont>
#include <QString>

class QApplication;

namespace harvoln {

// Selects one of the styles carried inside the program. A style that is not
// there is reported in an error box naming it (one Close button); the look
// then stays as it was. True when the style was selected.
bool TrySetStyle(QApplication& application, const QString& name);

// "Tahoma" where installed, else the closest sans-serif there is.
QString UiFontFamily();
// Every control's font: 8 points at 96 dots per inch, 11 pixels high.
QFont UiFont();

}  // namespace harvoln
