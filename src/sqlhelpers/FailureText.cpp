#include "sqlhelpers/FailureText.h"

#include <QStringView>

namespace harvoln {

namespace {

// "1 wiersz", "2 wiersze", "5 wierszy": Polish has three forms after a
// number.
QString Counted(qsizetype count, const char* one, const char* few, const char* many)
{
    const qsizetype units = count % 10, tens = count % 100;
    const char* word = count == 1 ? one : units >= 2 && units <= 4 && (tens < 12 || tens > 14) ? few : many;
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(word);
}

// Characters, a surrogate pair counting as one.
qsizetype Characters(QStringView text)
{
    qsizetype count = 0;
    for (const QChar c : text) {
        if (!c.isLowSurrogate())
            ++count;
    }
    return count;
}

// Where to cut `text` to at most `limit` units without splitting a
// character.
qsizetype CutAt(const QString& text, qsizetype limit)
{
    return limit > 0 && text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
}

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"' || c == u'`';
}

bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

qsizetype SkipSpace(const QString& text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

// Past the quoted text or identifier that starts at `i`; -1 when it never
// ends. The session keeps backslash escapes on; identifiers have none.
qsizetype PastQuoted(const QString& text, qsizetype i)
{
    const QChar quote = text.at(i);
    for (++i; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && quote != u'`') {
            ++i;
        } else if (c == quote) {
            if (i + 1 < text.size() && text.at(i + 1) == quote)
                ++i;  // doubled: the quote itself
            else
                return i + 1;
        }
    }
    return -1;
}

// Past the parenthesised row that starts at `i`; -1 when it never closes.
qsizetype PastRow(const QString& text, qsizetype i)
{
    int depth = 0;
    while (i >= 0 && i < text.size()) {
        const QChar c = text.at(i);
        if (IsQuote(c)) {
            i = PastQuoted(text, i);
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return i + 1;
        ++i;
    }
    return -1;
}

// The rows after the first VALUES outside quotes: from the first row's
// parenthesis to past the last one's.
struct RowList {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype rows = 0;
};

RowList FindRows(const QString& sql)
{
    qsizetype i = 0;
    while (i >= 0 && i < sql.size()) {
        const QChar c = sql.at(i);
        if (IsQuote(c)) {
            i = PastQuoted(sql, i);
            continue;
        }
        if (!IsWordCharacter(c)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < sql.size() && IsWordCharacter(sql.at(end)))
            ++end;
        const qsizetype first = SkipSpace(sql, end);
        if (QStringView(sql).mid(i, end - i).compare(u"values", Qt::CaseInsensitive) != 0 || first >= sql.size()
            || sql.at(first) != u'(') {
            i = end;
            continue;
        }
        RowList list{first, first, 0};
        for (qsizetype row = first;;) {
            const qsizetype past = PastRow(sql, row);
            if (past < 0)
                return {};  // not a whole statement: nothing to count
            ++list.rows;
            list.end = past;
            const qsizetype comma = SkipSpace(sql, past);
            if (comma >= sql.size() || sql.at(comma) != u',')
                break;
            row = SkipSpace(sql, comma + 1);
            if (row >= sql.size() || sql.at(row) != u'(')
                break;
        }
        return list;
    }
    return {};
}

}  // namespace

QString BriefFailureText(const Exception& failure)
{
    if (!failure.Statement())
        return failure.Message();
    return failure.MessageShowing(BriefStatement(failure.StatementText()));
}

QString BriefFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return BriefFailureText(e);
    } catch (...) {
    }
    return ExceptionMessage(failure);
}

QString BriefStatement(const QString& statementText)
{
    QString statement = statementText;
    const RowList rows = FindRows(statement);
    if (rows.rows > 0)
        statement = statement.left(rows.begin) + QStringLiteral("… (")
                    + Counted(rows.rows, "wiersz", "wiersze", "wierszy")
                    + QStringLiteral(" pominięto; całość: --verbose)") + statement.mid(rows.end);
    if (statement.size() > kReadableStatement) {
        const qsizetype cut = CutAt(statement, kReadableStatement);
        statement = statement.left(cut) + QStringLiteral("… (")
                    + Counted(Characters(QStringView(statement).mid(cut)), "znak", "znaki", "znaków")
                    + QStringLiteral(" pominięto; całość: --verbose)\r\n");
    }
    return statement;
}

QString CappedFailureText(const QString& message, qsizetype limit)
{
    if (message.size() <= limit)
        return message;
    const qsizetype cut = CutAt(message, limit);
    return message.left(cut) + QStringLiteral("\r\n… (tekst ucięty: pominięto ")
           + Counted(Characters(QStringView(message).mid(cut)), "znak", "znaki", "znaków") + QLatin1Char(')');
}

}  // namespace harvoln
