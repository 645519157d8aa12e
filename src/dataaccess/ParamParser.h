#pragma once
// Finds the parameter markers (":name") of an SQL text.
//
// A colon is no marker inside comments ("-- ...", "/* ... */"), quoted texts
// ('...', "...") or quoted names (`...`), right after a letter, digit, "_",
// "#" or "$", or right before a blank, "=" or the end of the text. "::"
// stands for one literal colon. Names are case-insensitive: a name that
// occurs again is the same parameter.
#include <QString>
#include <QStringList>
#include <vector>

namespace harvoln {

struct SqlPiece {
    // Either literal SQL text (start and length in ParsedSql::text), or
    // (paramIndex >= 0) the place of a parameter.
    int paramIndex = -1;
    qsizetype start = 0;
    qsizetype length = 0;
};

struct ParsedSql {
    QStringList paramNames;        // distinct names, in order of first appearance
    std::vector<SqlPiece> pieces;  // literal text and markers
    QString text;                  // all literal text, "::" already turned into ":"

    QStringView Text(const SqlPiece& piece) const { return QStringView(text).mid(piece.start, piece.length); }
};

ParsedSql ParseSqlParams(const QString& sql);

}  // namespace harvoln
