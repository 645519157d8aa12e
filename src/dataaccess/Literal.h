#pragma once
// Values written into a statement's text as SQL literals. The binding of a
// parameter and the merge's statement writer both write them here, so a
// value reads the same whichever way it reaches the server, and no value
// can change the statement around it.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace harvoln {

// "-42": the digits of a whole number.
void AppendIntegerLiteral(QByteArray& out, std::int64_t value);
void AppendIntegerLiteral(QString& out, std::int64_t value);

// "'it\'s'": the text in cp1250, quoted and escaped as the client library
// escapes it for a connection in cp1250, without needing one.
void AppendTextLiteral(QByteArray& out, const QString& text);
void AppendTextLiteral(QString& out, const QString& text);

}  // namespace harvoln
