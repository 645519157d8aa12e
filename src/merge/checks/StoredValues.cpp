/*
 * Writes the SQL text by which the server itself can check copied rows, after reading from its
 * catalogue how the target keeps each column. The column's type picks one of three ways to
 * compare: floating numbers as numbers, exact types by value, the rest by their bytes.
 * SameAsStored, StoredPart and ExpectedPart test for these in the same order, which keeps the
 * checksums in step with the direct comparison. RowComparison gathers columns through Add and
 * builds expressions over them, and the places it reports follow the order of the Add calls. Only
 * the catalogue reads query the server; the rest returns text.
 */
#include "merge/checks/StoredValues.h"

#include "dataaccess/Exceptions.h"
#include "merge/RunValues.h"
#include "merge/stages/StatementWriter.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QRegularExpression>

namespace harvoln {

namespace {

// The comparison minds letter case, so types must come in lower case; the target's catalogue query
// lowers DATA_TYPE for this.
bool IsOneOf(const QString& type, std::initializer_list<const char*> types)
{
    for (const char* t : types)
        if (type == QLatin1String(t))
            return true;
    return false;
}

bool IsInteger(const QString& type)
{
    return IsOneOf(type, {"tinyint", "smallint", "mediumint", "int", "integer", "bigint"});
}

bool IsFloating(const QString& type)
{
    return IsOneOf(type, {"float", "double", "real"});
}

bool IsBinary(const QString& type)
{
    return IsOneOf(type, {"binary", "varbinary", "tinyblob", "blob", "mediumblob", "longblob"});
}

// Of a type whose values each have one stored form that AsStored brings
// an expression to. Not a timestamp: it is compared as the session's
// local time shows it, where one hour of a year shows twice.
bool HasExactValue(const QString& type)
{
    return IsInteger(type) || IsOneOf(type, {"decimal", "date", "datetime", "time"});
}

// A character set's name goes into the statement's text: only letters,
// digits and underscores.
QString CheckedCharset(const QString& column, const QString& charset)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!name.match(charset).hasMatch())
        throw Exception(QStringLiteral("Nieznany zestaw znaków kolumny %1: %2").arg(column, charset));
    return charset;
}

// The target's columns of `tables`, by table name in lower case.
QMap<QString, TargetColumns> TargetColumnsWhere(const QString& tables, const ArgList& args)
{
    // :p1 is taken by the schema, so a condition in `tables` that binds a value must start at :p2.
    // A column without a precision or scale reads as 0 instead of NULL.
    QueryPtr q = OpenQuery(QStringLiteral("select COLUMN_NAME, lower(DATA_TYPE), CHARACTER_SET_NAME, "
                                          "coalesce(NUMERIC_PRECISION, 0), coalesce(NUMERIC_SCALE, 0), "
                                          "coalesce(DATETIME_PRECISION, 0), COLUMN_TYPE like '%unsigned%', "
                                          "TABLE_NAME from information_schema.COLUMNS where TABLE_SCHEMA = :p1 and "
                                          "TABLE_NAME ")
                               + tables,
                           args);
    QMap<QString, TargetColumns> columns;
    for (q->First(); !q->Eof(); q->Next()) {
        TargetColumn c;
        c.name = q->Fields(0).AsString();
        c.dataType = q->Fields(1).AsString();
        // A NULL character set leaves charset empty, and that emptiness is what later sends a
        // column to the conversions by type.
        if (!q->Fields(2).IsNull())
            c.charset = CheckedCharset(c.name, q->Fields(2).AsString());
        c.precision = q->Fields(3).AsInteger();
        c.scale = q->Fields(4).AsInteger();
        c.fraction = q->Fields(5).AsInteger();
        c.isUnsigned = q->Fields(6).AsInteger() != 0;
        // Tables are keyed in lower case but columns in upper case, so a lookup must fold each
        // name its own way.
        columns[q->Fields(7).AsString().toLower()].insert(c.name.toUpper(), c);
    }
    return columns;
}

// The source's columns of `tables` in order, by table name in lower case.
QMap<QString, QStringList> SourceColumnsWhere(const QString& tables, const ArgList& args)
{
    // The schema is database() and takes no parameter, so here the first value bound in `tables`
    // is :p1, unlike in TargetColumnsWhere.
    QueryPtr q = OpenQuery(QStringLiteral("select COLUMN_NAME, TABLE_NAME from information_schema.COLUMNS where "
                                          "TABLE_SCHEMA = database() and TABLE_NAME ")
                               + tables + QStringLiteral(" order by TABLE_NAME, ORDINAL_POSITION"),
                           args);
    QMap<QString, QStringList> names;
    for (q->First(); !q->Eof(); q->Next())
        names[q->Fields(1).AsString().toLower()] << q->Fields(0).AsString();
    return names;
}

}  // namespace

TargetColumns ReadTargetColumns(const QString& table)
{
    // A table the catalogue does not list gives an empty map, not an exception.
    return TargetColumnsWhere(QStringLiteral("= :p2"), {BazaDocelowa, table}).value(table.toLower());
}

QStringList ReadSourceColumns(const QString& table)
{
    return SourceColumnsWhere(QStringLiteral("= :p1"), {table}).value(table.toLower());
}

QMap<QString, TargetColumns> ReadTargetColumnsOf(const QStringList& tables)
{
    return TargetColumnsWhere(QStringLiteral("in (") + LiteralList(tables) + QLatin1Char(')'), {BazaDocelowa});
}

QMap<QString, QStringList> ReadSourceColumnsOf(const QStringList& tables)
{
    return SourceColumnsWhere(QStringLiteral("in (") + LiteralList(tables) + QLatin1Char(')'), {});
}

namespace {

// A part of a checksum: the value's bytes behind a mark, or a mark of its
// own for NULL.
QString Part(const QString& bytes)
{
    // concat gives NULL when its argument is NULL, and ifnull turns that into 'n'. The mark keeps
    // the two apart: a stored text 'n' becomes 'vn'. Without a part of its own a NULL would
    // vanish, since concat_ws skips NULL arguments.
    return QStringLiteral("ifnull(concat('v', %1), 'n')").arg(bytes);
}

}  // namespace

QString StoredPart(const TargetColumn& column, const QString& stored)
{
    // Adding 0e0 makes the value a double, so that a float column and a double expression are
    // printed by the same rule before their text enters the checksum.
    if (IsFloating(column.dataType))
        return Part(QStringLiteral("(%1) + 0e0").arg(stored));
    if (column.charset.isEmpty() && HasExactValue(column.dataType))
        return Part(QStringLiteral("(%1)").arg(stored));
    return Part(QStringLiteral("cast((%1) as binary)").arg(stored));
}

// Must branch exactly as StoredPart does: if one side were cast to binary and the other not, equal
// values could give different bytes.
QString ExpectedPart(const TargetColumn& column, const QString& expected)
{
    if (IsFloating(column.dataType))
        return Part(QStringLiteral("(%1) + 0e0").arg(expected));
    if (column.charset.isEmpty() && HasExactValue(column.dataType))
        return Part(AsStored(column, expected));
    return Part(QStringLiteral("cast(%1 as binary)").arg(AsStored(column, expected)));
}

// The separator keeps neighbours from running together: without it the texts 'a' and 'bvc' would
// give 'vavbvc', and so would 'avb' and 'c'. At least one part is needed, as concat_ws takes no
// empty list. Different rows can share a crc32, so equal checksums alone do not prove equal rows.
QString RowChecksum(const QStringList& parts)
{
    return QStringLiteral("crc32(concat_ws(0x1e, ") + parts.join(QStringLiteral(", ")) + QStringLiteral("))");
}

QString AsStored(const TargetColumn& column, const QString& expression)
{
    const QString& type = column.dataType;
    // The brackets keep an expression such as a + b whole inside the cast or comparison built
    // around it.
    const QString e = QLatin1Char('(') + expression + QLatin1Char(')');
    // Comes before the tests by type, so every column with a character set is converted by it,
    // whatever its type is called.
    if (!column.charset.isEmpty())
        return QStringLiteral("convert(%1 using %2)").arg(e, column.charset);
    if (IsInteger(type))
        return QStringLiteral("cast(%1 as %2)")
            .arg(e, column.isUnsigned ? QStringLiteral("unsigned") : QStringLiteral("signed"));
    // With precision 10 and scale 2, the expression x becomes cast((x) as decimal(10,2)), so 1.239
    // is compared as 1.24.
    if (type == QLatin1String("decimal"))
        return QStringLiteral("cast(%1 as decimal(%2,%3))").arg(e).arg(column.precision).arg(column.scale);
    if (type == QLatin1String("date"))
        return QStringLiteral("cast(%1 as date)").arg(e);
    if (type == QLatin1String("datetime") || type == QLatin1String("timestamp"))
        return QStringLiteral("cast(%1 as datetime(%2))").arg(e).arg(column.fraction);
    if (type == QLatin1String("time"))
        return QStringLiteral("cast(%1 as time(%2))").arg(e).arg(column.fraction);
    if (IsBinary(type))
        return QStringLiteral("cast(%1 as binary)").arg(e);
    // Floating types end up here unchanged, as does a type not named above, such as year.
    return e;
}

// The operator <=> gives 1 for two NULLs and 0 for a NULL against a value, never NULL itself.
// FirstCase puts "not" before the result and relies on that: a NULL there would pass over a
// differing column.
QString SameAsStored(const TargetColumn& column, const QString& stored, const QString& expected)
{
    // A floating value is compared as a number: its text depends on how
    // wide the type is that prints it.
    if (IsFloating(column.dataType))
        return QStringLiteral("((%1) <=> (%2))").arg(stored, expected);
    // An exact number or a moment, brought to the column's own type on both
    // sides, is stored in one way only for each value: comparing the values
    // is comparing the bytes, without the server printing both per row.
    if (column.charset.isEmpty() && HasExactValue(column.dataType))
        return QStringLiteral("((%1) <=> %2)").arg(stored, AsStored(column, expected));
    // Bytes: no collation may call two different values equal.
    return QStringLiteral("(cast((%1) as binary) <=> cast(%2 as binary))").arg(stored, AsStored(column, expected));
}

void RowComparison::Add(const TargetColumn& column, const QString& stored, const QString& expected, Expected kind)
{
    columns_.push_back({column, stored, expected, kind});
}

QString RowComparison::AllSame() const
{
    if (columns_.empty())
        return QStringLiteral("1");
    QStringList same;
    for (const Compared& c : columns_)
        same << SameAsStored(c.column, c.stored, c.expected);
    return QLatin1Char('(') + same.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

// The server takes the first "when" that holds, so the earliest added column that differs wins.
// `value` is called once per column, in order, which FirstDifferent counts on. Callers deal with
// an empty list first, because a case without a "when" is not valid SQL.
QString RowComparison::FirstCase(const std::function<QString(const Compared&)>& value, const QString& otherwise) const
{
    QString sql = QStringLiteral("case");
    for (const Compared& c : columns_)
        sql += QStringLiteral(" when not ") + SameAsStored(c.column, c.stored, c.expected) + QStringLiteral(" then ")
               + value(c);
    return sql + QStringLiteral(" else ") + otherwise + QStringLiteral(" end");
}

QString RowComparison::FirstDifferent() const
{
    if (columns_.empty())
        return QStringLiteral("0");
    int place = 0;
    // For two columns this gives "case when not same1 then 1 when not same2 then 2 else 0 end".
    return FirstCase([&place](const Compared&) { return QString::number(++place); }, QStringLiteral("0"));
}

QString RowComparison::StoredOfFirstDifferent() const
{
    if (columns_.empty())
        return QStringLiteral("null");
    // quote() turns a stored NULL into the word NULL, while a row without a difference gives a
    // real NULL, so the two can be told apart.
    return FirstCase([](const Compared& c) { return QStringLiteral("quote(%1)").arg(c.stored); },
                     QStringLiteral("null"));
}

QString RowComparison::ExpectedOfFirstDifferent() const
{
    if (columns_.empty())
        return QStringLiteral("null");
    // The value is shown after its conversion to the column's type, as it was compared, not as the
    // source holds it.
    return FirstCase([](const Compared& c) { return QStringLiteral("quote(%1)").arg(AsStored(c.column, c.expected)); },
                     QStringLiteral("null"));
}

QStringList RowComparison::StoredParts() const
{
    QStringList parts;
    for (const Compared& c : columns_)
        parts << StoredPart(c.column, c.stored);
    return parts;
}

// Constants are numbered by themselves, in the order added. For a per-row column followed by two
// constants the parts are the first one's own expression, then kc.p1 and kc.p2. ConstantParts must
// number them the same way, or a row would be checked against another column's constant.
QStringList RowComparison::ExpectedParts() const
{
    QStringList parts;
    int constant = 0;
    for (const Compared& c : columns_)
        parts << (c.kind == Expected::Constant ? QStringLiteral("kc.p%1").arg(++constant)
                                               : ExpectedPart(c.column, c.expected));
    return parts;
}

// The expressions stand in a select of their own, so a column added as Constant must have an
// expected value that refers to no column of the row.
QString RowComparison::ConstantParts() const
{
    QStringList parts;
    for (const Compared& c : columns_)
        if (c.kind == Expected::Constant)
            parts << ExpectedPart(c.column, c.expected) + QStringLiteral(" p%1").arg(parts.size() + 1);
    // With no constant the select still returns one row, "0 p0", so a join to kc stays valid and
    // keeps the number of rows.
    return QStringLiteral("(select ") + (parts.isEmpty() ? QStringLiteral("0 p0") : parts.join(QStringLiteral(", ")))
           + QStringLiteral(") kc");
}

// Takes the number FirstDifferent's expression yields: 1 is the first column added, and 0, for no
// difference, gives an empty name, as does a place past the end.
QString RowComparison::ColumnAt(int place) const
{
    return place >= 1 && place <= static_cast<int>(columns_.size())
               ? columns_[static_cast<std::size_t>(place - 1)].column.name
               : QString();
}

}  // namespace harvoln
