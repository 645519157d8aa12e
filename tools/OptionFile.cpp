#include "OptionFile.h"

#include "PrivateFile.h"

#include <QFile>

namespace harvoln {

namespace {

// Backslash sequences of the mysql client's option files.
QString Unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 's':
                out += QLatin1Char(' ');
                break;
            case '\\':
            case '\'':
            case '"':
                out += next;
                break;
            default:
                out += c;
                out += next;
        }
    }
    return out;
}

// The text before a '#' that is not inside quotes, as mysql cuts a line's
// comment.
QString WithoutComment(const QString& text)
{
    QChar quote;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if ((c == QLatin1Char('\'') || c == QLatin1Char('"')) && !escaped) {
            if (quote.isNull())
                quote = c;
            else if (quote == c)
                quote = QChar();
        }
        if (quote.isNull() && c == QLatin1Char('#'))
            return text.left(i);
        escaped = !quote.isNull() && c == QLatin1Char('\\') && !escaped;
    }
    return text;
}

// The value after '=' as mysql reads it: the comment cut off, blanks
// around dropped, then one pair of quotes taken off when the value starts
// and ends with the same quote (what the quotes hold, blanks included,
// stays as it is: " spaced " is a password with blanks), and the
// backslash sequences. 'x' tail is all of it, quotes included.
QString Value(const QString& text)
{
    QString value = WithoutComment(text).trimmed();
    if (value.size() > 1 && (value[0] == QLatin1Char('\'') || value[0] == QLatin1Char('"')) && value.back() == value[0])
        value = value.mid(1, value.size() - 2);
    return Unescape(value);
}

}  // namespace

OptionValues ParseOptionText(const QByteArray& text)
{
    OptionValues values;
    bool inOurGroup = false;
    for (const QString& raw : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('!')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            const QString group = line.mid(1, end < 0 ? -1 : end - 1).trimmed().toLower();
            inOurGroup = group == QLatin1String("client") || group == QLatin1String("harvoln-merge")
                         || group == QLatin1String("harvoln_merge");
            continue;
        }
        if (!inOurGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A key without a value ("password" alone asks mysql to prompt)
        // sets nothing here.
        if (equals < 0)
            continue;
        QString key = line.left(equals).trimmed().toLower();
        key.replace(QLatin1Char('_'), QLatin1Char('-'));
        const QString value = Value(line.mid(equals + 1));
        if (key == QLatin1String("host"))
            values.host = value;
        else if (key == QLatin1String("port"))
            values.port = value;
        else if (key == QLatin1String("user"))
            values.user = value;
        else if (key == QLatin1String("password"))
            values.password = value;
    }
    return values;
}

OptionFile ReadOptionFile(const QString& path, bool mustExist)
{
    OptionFile file;
    const FileRights rights = RightsOf(path);
    if (!rights.exists) {
        if (mustExist)
            file.problem = QStringLiteral("nie ma pliku opcji %1").arg(path);
        return file;
    }
    if (!rights.regularFile) {
        file.problem = QStringLiteral("%1 nie jest zwykłym plikiem").arg(path);
        return file;
    }
    // Whoever may change the file could point us at a server of theirs.
    const RightsAdvice advice = AdviceOnRights();
    if (!rights.known) {
        file.warnings
            << QStringLiteral("nie mogę sprawdzić, kto może zmienić plik opcji %1, dlatego został pominięty").arg(path);
        return file;
    }
    if (rights.othersMayWrite) {
        file.warnings << QStringLiteral("plik opcji %1 może zmienić każdy użytkownik, dlatego został pominięty (%2)")
                             .arg(path, advice.othersMayWrite);
        return file;
    }
    QFile content(path);
    if (!content.open(QIODevice::ReadOnly)) {
        file.problem = QStringLiteral("nie mogę odczytać pliku opcji %1: %2").arg(path, content.errorString());
        return file;
    }
    file.values = ParseOptionText(content.readAll());
    // Read, as mysql reads them, but not in silence.
    if (rights.groupMayWrite)
        file.warnings << QStringLiteral(
                             "plik opcji %1 %2 (a z nim serwer, do którego program się łączy); powinien "
                             "go zmieniać tylko właściciel (%3)")
                             .arg(path, advice.whoElseMayWrite, advice.groupMayWrite);
    if (rights.ownedByAnother)
        file.warnings << QStringLiteral(
                             "plik opcji %1 należy do innego konta, które może go zmienić (a z nim serwer, do "
                             "którego program się łączy)")
                             .arg(path);
    if (file.values.password && rights.othersMayRead)
        file.warnings << QStringLiteral(
                             "plik opcji %1 z hasłem mogą czytać inni użytkownicy; powinien go czytać "
                             "tylko właściciel (%2)")
                             .arg(path, advice.othersMayRead);
    return file;
}

}  // namespace harvoln
