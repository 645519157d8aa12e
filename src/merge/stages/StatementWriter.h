#pragma once
// Writes the text of one statement with every value in place as an SQL
// literal, written as the binding of a parameter writes it
// (dataaccess/Literal.h): a batch of rows so spares the parsing and binding
// of thousands of parameters.
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

namespace harvoln {

// A whole number or a text, to be written as a literal.
using LiteralValue = std::variant<std::int64_t, QString>;

// A value written in place.
struct Literal {
    LiteralValue value;
};

// A value that many rows repeat, known by `key`: its literal is written
// once and its text reused.
struct Shared {
    QString key;
    LiteralValue value;
};

// The literal of `value`, for text that repeats it.
QString LiteralText(const LiteralValue& value);

// "'a', 'b', ...": texts as a list of literals (table names for an IN).
QString LiteralList(const QStringList& texts);

class StatementWriter {
public:
    // SQL text as it stands.
    StatementWriter& operator<<(const QString& text);
    StatementWriter& operator<<(const Literal& value);
    StatementWriter& operator<<(const Shared& value);

    const QString& Sql() const { return sql_; }
    // The text so far, handed over and cleared, the shared values still
    // known: one row of a batch at a time.
    QString TakeSql();

private:
    QString sql_;
    QHash<QString, QString> shared_;
};

// A column whose copy takes another expression than the column itself; the
// expression is appended to the statement.
struct ColumnReplacement {
    QString column;  // compared without regard to letter case
    std::function<void(StatementWriter&)> append;
};

// Appends the select list that copies `columns` by position: each column
// quoted and prefixed, or its replacement where one is given. Every
// replacement must name one of the columns (Exception otherwise: the copy
// would silently keep a value it must change).
void AppendCopySelectList(StatementWriter& w, const QString& table, const QStringList& columns, const QString& prefix,
                          const std::vector<ColumnReplacement>& replacements);

// "(`a`, `b`, ...)": the column list of an insert.
QString ColumnList(const QStringList& columns);

}  // namespace harvoln
