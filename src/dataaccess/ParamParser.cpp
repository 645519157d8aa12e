#include "ParamParser.h"

#include <QHash>

namespace harvoln {
namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$';
}

class Parser {
public:
    explicit Parser(const QString& sql) : sql_(sql) {}

    ParsedSql Run()
    {
        const qsizetype n = sql_.size();
        // A statement that writes a batch of rows carries thousands of
        // markers: room for them at once.
        const qsizetype colons = sql_.count(u':');
        result_.pieces.reserve(static_cast<std::size_t>(2 * colons + 1));
        result_.text.reserve(n);
        indexByName_.reserve(colons);
        while (pos_ < n) {
            const QChar c = sql_[pos_];
            if (c == u'\'' || c == u'"')
                CopyQuoted(c, true);
            else if (c == u'`')
                CopyQuoted(c, false);
            else if (c == u'-' && At(1) == u'-' && (pos_ + 2 >= n || At(2).isSpace()))
                CopyUntil(QStringLiteral("\n"));
            else if (c == u'/' && At(1) == u'*')
                CopyUntil(QStringLiteral("*/"), 2);
            else if (c == u':')
                Colon();
            else
                CopyPlain();
        }
        FlushText();
        return std::move(result_);
    }

private:
    QChar At(qsizetype offset) const
    {
        const qsizetype i = pos_ + offset;
        return i < sql_.size() ? sql_[i] : QChar();
    }

    void Copy(qsizetype count)
    {
        result_.text += QStringView(sql_).mid(pos_, count);
        pos_ += count;
    }

    // Up to the next character that may start a quote, a comment or a
    // marker, at once: a statement that writes a batch of rows is long.
    void CopyPlain()
    {
        qsizetype end = pos_ + 1;
        while (end < sql_.size()) {
            const QChar c = sql_[end];
            if (c == u'\'' || c == u'"' || c == u'`' || c == u'-' || c == u'/' || c == u':')
                break;
            ++end;
        }
        Copy(end - pos_);
    }

    // A quoted text or name, up to its closing quote; a doubled quote stays
    // inside, and in texts so does a backslash with the character after it.
    void CopyQuoted(QChar quote, bool backslashEscapes)
    {
        qsizetype i = pos_ + 1;
        while (i < sql_.size()) {
            if (backslashEscapes && sql_[i] == u'\\') {
                i += 2;
            } else if (sql_[i] == quote) {
                if (i + 1 < sql_.size() && sql_[i + 1] == quote)
                    i += 2;
                else {
                    ++i;
                    break;
                }
            } else {
                ++i;
            }
        }
        Copy(std::min(i, sql_.size()) - pos_);
    }

    // A comment, up to and including its end mark (or the end of the text).
    void CopyUntil(const QString& end, qsizetype skip = 0)
    {
        const qsizetype found = sql_.indexOf(end, pos_ + skip);
        Copy(found < 0 ? sql_.size() - pos_ : found + end.size() - pos_);
    }

    void Colon()
    {
        if (At(1) == u':') {  // "::" is one literal colon
            result_.text += u':';
            pos_ += 2;
            return;
        }
        const bool afterName = pos_ > 0 && IsNameChar(sql_[pos_ - 1]);
        qsizetype end = pos_ + 1;
        while (end < sql_.size() && IsNameChar(sql_[end]))
            ++end;
        if (afterName || end == pos_ + 1) {  // covers a blank, "=" or the end next
            Copy(1);
            return;
        }
        AddMarker(sql_.mid(pos_ + 1, end - pos_ - 1));
        pos_ = end;
    }

    void AddMarker(const QString& name)
    {
        FlushText();
        // A statement may carry thousands of markers (a batch of rows).
        const QString key = name.toCaseFolded();
        auto known = indexByName_.constFind(key);
        if (known == indexByName_.constEnd()) {
            known = indexByName_.insert(key, static_cast<int>(result_.paramNames.size()));
            result_.paramNames.append(name);
        }
        result_.pieces.push_back(SqlPiece{*known, 0, 0});
    }

    // The literal text since the last piece becomes a piece of its own.
    void FlushText()
    {
        if (result_.text.size() > textStart_)
            result_.pieces.push_back(SqlPiece{-1, textStart_, result_.text.size() - textStart_});
        textStart_ = result_.text.size();
    }

    const QString& sql_;
    qsizetype pos_ = 0;
    qsizetype textStart_ = 0;
    ParsedSql result_;
    QHash<QString, int> indexByName_;  // case-folded name -> parameter
};

}  // namespace

ParsedSql ParseSqlParams(const QString& sql)
{
    return Parser(sql).Run();
}

}  // namespace harvoln
