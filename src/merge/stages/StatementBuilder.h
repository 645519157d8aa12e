#pragma once
// Builds one statement with many values. Whole numbers, floating values and
// texts are written where they stand as the binding of a parameter writes
// them (digits; the fewest digits that read back the same; quoted and
// escaped by the data-access layer); any other value appends a marker of
// its own, so the argument list follows the order in which markers first
// appear, which is how the query helpers bind.
#include "sqlhelpers/ArgList.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace harvoln {

// A value to append as a marker of its own.
struct Value {
    TVarRec value;
};

// A value shared by many places, known by `key`: bound where it first
// stands, the same marker again everywhere after.
struct Shared {
    QString key;
    TVarRec value;
};

class StatementBuilder {
public:
    StatementBuilder& operator<<(const QString& text);
    StatementBuilder& operator<<(const Value& value);
    StatementBuilder& operator<<(const Shared& value);
    // Appends a marker for `value` and returns it, to write again where the
    // same value stands once more.
    QString Bind(const TVarRec& value);
    // Room for this many values, known ahead for a batch of rows.
    void Reserve(std::size_t values) { args_.reserve(values); }

    const QString& Sql() const { return sql_; }
    // The text so far, handed over and cleared, the shared values still
    // known: one row of a batch at a time. Only for text with every value in
    // place (Exception when a marker was needed).
    QString TakeSql();
    const ArgList& Args() const { return args_; }

private:
    void AppendNewMarker(const TVarRec& value);

    QString sql_;
    ArgList args_;
    QHash<QString, QString> shared_;
};

// A column whose copy takes another expression than the column itself; the
// expression is appended to the statement.
struct ColumnReplacement {
    QString column;  // compared without regard to letter case
    std::function<void(StatementBuilder&)> append;
};

// Appends the select list that copies `columns` by position: each column
// quoted and prefixed, or its replacement where one is given. Every
// replacement must name one of the columns (Exception otherwise: the copy
// would silently keep a value it must change).
void AppendCopySelectList(StatementBuilder& b, const QString& table, const QStringList& columns, const QString& prefix,
                          const std::vector<ColumnReplacement>& replacements);

// "(`a`, `b`, ...)": the column list of an insert.
QString ColumnList(const QStringList& columns);

}  // namespace harvoln
