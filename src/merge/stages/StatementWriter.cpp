/*
 * Writes statements whose values all stand in the text as literals, so there is no argument list
 * to keep in step. Literals and shared values go through AppendLiteral into sql_, and TakeSql
 * hands the text over row by row while shared_ lives on. The free functions produce literal lists
 * and column lists with the same quoting.
 */
#include "merge/stages/StatementWriter.h"

#include "dataaccess/Exceptions.h"
#include "dataaccess/Literal.h"
#include "merge/RunValues.h"

namespace harvoln {

namespace {

void AppendLiteral(QString& out, const LiteralValue& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value))
        AppendIntegerLiteral(out, *number);
    else
        AppendTextLiteral(out, std::get<QString>(value));
}

}  // namespace

QString LiteralText(const LiteralValue& value)
{
    QString text;
    AppendLiteral(text, value);
    return text;
}

// Gives an empty string for no texts; MySQL rejects an empty IN list, so a caller must not put
// that result between its parentheses.
QString LiteralList(const QStringList& texts)
{
    QString list;
    for (const QString& text : texts) {
        // Works as a first-item test because even an empty text adds its two quotes to the list.
        if (!list.isEmpty())
            list += QStringLiteral(", ");
        AppendTextLiteral(list, text);
    }
    return list;
}

StatementWriter& StatementWriter::operator<<(const QString& text)
{
    sql_ += text;
    return *this;
}

StatementWriter& StatementWriter::operator<<(const Literal& value)
{
    AppendLiteral(sql_, value.value);
    return *this;
}

// The first value seen under a key fixes its literal for the writer's lifetime, across TakeSql
// calls; a later value under that key is not looked at.
StatementWriter& StatementWriter::operator<<(const Shared& value)
{
    auto known = shared_.constFind(value.key);
    if (known == shared_.constEnd())
        known = shared_.insert(value.key, LiteralText(value.value));
    sql_ += *known;
    return *this;
}

QString StatementWriter::TakeSql()
{
    QString sql = std::move(sql_);
    // The next row is about as long: its text gets the room at once.
    sql_ = QString();
    sql_.reserve(sql.size());
    return sql;
}

// With columns id and Name, prefix "c." and a replacement for "name", the text is c.`id`, then
// whatever the replacement appends. The order of `columns` is kept, since the insert matches by
// position.
void AppendCopySelectList(StatementWriter& w, const QString& table, const QStringList& columns, const QString& prefix,
                          const std::vector<ColumnReplacement>& replacements)
{
    std::vector<bool> used(replacements.size(), false);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0)
            w << QStringLiteral(", ");
        bool replaced = false;
        for (std::size_t i = 0; i < replacements.size() && !replaced; ++i) {
            if (replacements[i].column.compare(columns[c], Qt::CaseInsensitive) == 0) {
                replacements[i].append(w);
                used[i] = replaced = true;
            }
        }
        if (!replaced)
            w << prefix + QuoteIdentifier(columns[c]);
    }
    // A name missing from `columns` is found only here, after the list has been written to the
    // writer.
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
