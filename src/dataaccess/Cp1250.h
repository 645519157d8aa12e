#pragma once
// The connection's code page. Everything sent to the server or read from it
// passes through Windows-1250; the program itself works in Unicode.
#include <QByteArray>
#include <QString>

namespace harvoln {

// Characters that Windows-1250 cannot hold become '?'.
QByteArray ToCp1250(const QString& text);
QString FromCp1250(const QByteArray& bytes);

}  // namespace harvoln
