#pragma once
// Values compared as the target stores them: a copied value is the same
// when the target's column holds exactly the bytes that the server would
// store for the source's value, converted into that column's type and
// character set. Letter case and trailing blanks count ('a' is not 'A').
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace harvoln {

// How the target keeps one column, as its catalogue tells.
struct TargetColumn {
    QString name;
    QString dataType;  // lower case: int, decimal, varchar, date, ...
    QString charset;   // empty for a column without one
    int precision = 0;
    int scale = 0;     // of a decimal
    int fraction = 0;  // of a datetime, timestamp or time
    bool isUnsigned = false;
};

// The columns of a table of the target (BazaDocelowa), by upper-case name.
using TargetColumns = QMap<QString, TargetColumn>;
TargetColumns ReadTargetColumns(const QString& table);

// The names of a table's columns in the source (the connection's default
// database), in order.
QStringList ReadSourceColumns(const QString& table);

// `expression` as the server would store it in `column`.
QString AsStored(const TargetColumn& column, const QString& expression);

// Null-safe and exact: the column's stored value `stored` against
// `expected` as the server would store it there.
QString SameAsStored(const TargetColumn& column, const QString& stored, const QString& expected);

// One column's part of a row's checksum, of its stored value and of the
// value expected there: the two give the same bytes exactly when
// SameAsStored holds (but for a floating zero's sign, which only makes a
// checksum differ). NULL has a part of its own.
QString StoredPart(const TargetColumn& column, const QString& stored);
QString ExpectedPart(const TargetColumn& column, const QString& expected);

// A row's checksum of its parts, as a number: crc32 of their bytes, each
// part behind a separator.
QString RowChecksum(const QStringList& parts);

// The columns of many tables in one read each, by table name in lower
// case: the target's (BazaDocelowa) as ReadTargetColumns gives them, the
// source's as ReadSourceColumns does.
QMap<QString, TargetColumns> ReadTargetColumnsOf(const QStringList& tables);
QMap<QString, QStringList> ReadSourceColumnsOf(const QStringList& tables);

// Whether a column's expected value differs from row to row or is one
// value for every row (a text the rules write, a day, a group's key).
enum class Expected { PerRow, Constant };

// Columns of one row compared at once. Its expressions tell whether the
// whole row agrees and, where it does not, the first column that differs
// with both of its values.
class RowComparison {
public:
    void Add(const TargetColumn& column, const QString& stored, const QString& expected,
             Expected kind = Expected::PerRow);

    bool IsEmpty() const { return columns_.empty(); }
    // "(same1 and same2 ...)"; "1" for no column.
    QString AllSame() const;
    // The 1-based place of the first column that differs, 0 for none.
    QString FirstDifferent() const;
    // Of the first column that differs: its stored value and the expected
    // one, each quoted as SQL quotes a text (NULL as the word NULL).
    QString StoredOfFirstDifferent() const;
    QString ExpectedOfFirstDifferent() const;
    // The name of the column at a 1-based place.
    QString ColumnAt(int place) const;
    // The parts of a row's checksum: of the stored values, of the
    // expected ones. A constant's expected part is read from
    // ConstantParts, which the expected rows must be joined to.
    QStringList StoredParts() const;
    QStringList ExpectedParts() const;
    // "(select part p1, ...) kc": the constants' expected parts, worked
    // out once. Written into every row's checksum instead, each would be
    // converted again for each row.
    QString ConstantParts() const;

private:
    struct Compared {
        TargetColumn column;
        QString stored;
        QString expected;
        Expected kind;
    };
    QString FirstCase(const std::function<QString(const Compared&)>& value, const QString& otherwise) const;
    std::vector<Compared> columns_;
};

}  // namespace harvoln
