#pragma once
// The connection's code page. Everything sent to the server or read from it
// passes through Windows-1250; the program itself works in Unicode.
#include <QByteArray>
#include <QString>

namespace harvoln {

// Characters that Windows-1250 cannot hold become '?'.
QByteArray ToCp1250(const QString& text);
// The same, appended to `out` (a statement is built of many pieces).
void AppendCp1250(QByteArray& out, QStringView text);
QString FromCp1250(const QByteArray& bytes);
// The first character of `text` that Windows-1250 cannot hold (a pair of
// surrogates is one character); empty when it holds them all.
QString FirstOutsideCp1250(QStringView text);

}  // namespace harvoln
