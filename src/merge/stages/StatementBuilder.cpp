/*
 * Assembles an SQL statement piece by piece, together with the arguments it still needs bound.
 * Values sent through the stream operators or Bind reach AppendNewMarker, which writes a literal
 * or a numbered marker backed by args_. Both grow in step, so the order of appending fixes the
 * order of binding. The free functions build the column lists of copying statements.
 */
#include "merge/stages/StatementBuilder.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Cp1250.h"
#include "dataaccess/Exceptions.h"
#include "dataaccess/Param.h"
#include "merge/RunValues.h"

#include <charconv>
#include <cmath>

namespace harvoln {

StatementBuilder& StatementBuilder::operator<<(const QString& text)
{
    sql_ += text;
    return *this;
}

StatementBuilder& StatementBuilder::operator<<(const Value& value)
{
    AppendNewMarker(value.value);
    return *this;
}

// Returns whatever AppendNewMarker added past the old end, so for an integer 42 the result is the
// text 42, not a marker.
QString StatementBuilder::Bind(const TVarRec& value)
{
    const qsizetype start = sql_.size();
    AppendNewMarker(value);
    return sql_.mid(start);
}

// Only the key is looked up: a different value under a known key is ignored and the first one's
// text repeated. On first use Bind both appends the text and returns it for the map.
StatementBuilder& StatementBuilder::operator<<(const Shared& value)
{
    const auto known = shared_.constFind(value.key);
    if (known != shared_.constEnd())
        sql_ += *known;
    else
        shared_.insert(value.key, Bind(value.value));
    return *this;
}

QString StatementBuilder::TakeSql()
{
    // args_ is not emptied here, so once a marker has been needed, later calls throw as well.
    if (!args_.empty())
        throw Exception(QStringLiteral("Wiersz polecenia zbiorczego wymaga parametrów: %1").arg(sql_.left(200)));
    QString sql = std::move(sql_);
    sql_.clear();
    return sql;
}

void StatementBuilder::AppendNewMarker(const TVarRec& value)
{
    // Enough for the longest number written here, the 20 characters of the lowest 64-bit integer.
    char digits[24];
    // Numbers and texts are written in place as the binding of a parameter
    // would write them: digits, the fewest digits that read back the same
    // double, a text quoted and escaped. A batch of rows so spares the
    // parsing and binding of thousands of parameters.
    switch (value.ValueKind()) {
        case TVarRec::vtInteger:
        case TVarRec::vtInt64: {
            // Each accessor reads its own member, so the kind must choose it: AsInteger on a
            // vtInt64 record would give 0.
            const std::int64_t number = value.ValueKind() == TVarRec::vtInteger ? value.AsInteger() : value.AsInt64();
            const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
            sql_ += QLatin1String(digits, static_cast<qsizetype>(end - digits));
            return;
        }
        case TVarRec::vtExtended: {
            const double number = static_cast<double>(value.AsExtended());
            if (!std::isfinite(number))
                break;  // the binding refuses it with its own message
            sql_ += FloatText(number);
            return;
        }
        case TVarRec::vtUnicodeString:
            sql_ += FromCp1250(Connection::QuoteStringOffline(value.AsUnicodeString()));
            return;
        default:
            break;
    }
    // Pushed before the number is taken, so markers count from 1: the first value gets :v1 and
    // sits in args_[0].
    args_.push_back(value);
    // Written in place: a batch statement may take many markers.
    const auto end = std::to_chars(digits, digits + sizeof digits, args_.size()).ptr;
    sql_ += QLatin1String(":v");
    sql_ += QLatin1String(digits, static_cast<qsizetype>(end - digits));
}

void AppendCopySelectList(StatementBuilder& b, const QString& table, const QStringList& columns, const QString& prefix,
                          const std::vector<ColumnReplacement>& replacements)
{
    std::vector<bool> used(replacements.size(), false);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0)
            b << QStringLiteral(", ");
        bool replaced = false;
        // Stops at the first match, so a second replacement for the same column stays unused and
        // ends in the exception below.
        for (std::size_t i = 0; i < replacements.size() && !replaced; ++i) {
            if (replacements[i].column.compare(columns[c], Qt::CaseInsensitive) == 0) {
                replacements[i].append(b);
                used[i] = replaced = true;
            }
        }
        if (!replaced)
            b << prefix + QuoteIdentifier(columns[c]);
    }
    // Runs after the whole list has been appended, so when it throws, the builder already holds
    // that text.
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        if (!used[i])
            throw Exception(QStringLiteral("Brak kolumny %1 w tabeli %2.").arg(replacements[i].column, table));
    }
}

QString ColumnList(const QStringList& columns)
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted.append(QuoteIdentifier(column));
    return QLatin1Char('(') + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace harvoln
