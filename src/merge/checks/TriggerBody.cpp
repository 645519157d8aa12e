#include "merge/checks/TriggerBody.h"

namespace harvoln {

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

class BodyScanner {
public:
    explicit BodyScanner(const QString& body) : body_(body), n_(body.size()) {}

    QList<NamedIdentifier> Run()
    {
        while (pos_ < n_) {
            const QChar c = body_.at(pos_);
            if (c == u'\'' || c == u'"')
                SkipText(c);
            else if (c == u'#' || (c == u'-' && body_.mid(pos_, 3).startsWith(QStringLiteral("--"))))
                SkipLine();
            else if (c == u'/' && pos_ + 1 < n_ && body_.at(pos_ + 1) == u'*')
                SkipBlockComment();
            else
                Name();
        }
        return std::move(found_);
    }

private:
    // A string literal, up to its closing quote; a backslash takes the
    // character after it along.
    void SkipText(QChar quote)
    {
        for (++pos_; pos_ < n_ && body_.at(pos_) != quote; ++pos_)
            if (body_.at(pos_) == u'\\')
                ++pos_;
        ++pos_;
    }

    void SkipLine()
    {
        while (pos_ < n_ && body_.at(pos_) != u'\n')
            ++pos_;
    }

    void SkipBlockComment()
    {
        const qsizetype end = body_.indexOf(QStringLiteral("*/"), pos_ + 2);
        pos_ = end < 0 ? n_ : end + 2;
    }

    // "database.table" (a point right after the first name, then a second
    // name) or a name alone; anything else is passed over.
    void Name()
    {
        QString first;
        if (!ReadIdentifier(pos_, first)) {
            ++pos_;
            return;
        }
        const qsizetype point = SkipBlanks(pos_);
        if (point < n_ && body_.at(point) == u'.') {
            qsizetype next = SkipBlanks(point + 1);
            QString second;
            if (next < n_ && ReadIdentifier(next, second)) {
                found_.append({first, second});
                pos_ = next;
                return;
            }
        }
        found_.append({QString(), first});
    }

    // The identifier starting at i (backquoted, its doubled backquotes
    // made single, or bare); i moves past it. False when none starts there.
    bool ReadIdentifier(qsizetype& i, QString& name) const
    {
        if (body_.at(i) == u'`') {
            name.clear();
            for (++i; i < n_; ++i) {
                if (body_.at(i) != u'`') {
                    name += body_.at(i);
                } else if (i + 1 < n_ && body_.at(i + 1) == u'`') {
                    name += u'`';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            return true;
        }
        if (!IsWordChar(body_.at(i)))
            return false;
        const qsizetype start = i;
        while (i < n_ && IsWordChar(body_.at(i)))
            ++i;
        name = body_.mid(start, i - start);
        return true;
    }

    qsizetype SkipBlanks(qsizetype i) const
    {
        while (i < n_ && body_.at(i).isSpace())
            ++i;
        return i;
    }

    const QString& body_;
    const qsizetype n_;
    qsizetype pos_ = 0;
    QList<NamedIdentifier> found_;
};

}  // namespace

QList<NamedIdentifier> IdentifiersInBody(const QString& body)
{
    return BodyScanner(body).Run();
}

}  // namespace harvoln
