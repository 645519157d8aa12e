#include "OptionFile.h"

#include "PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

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

// The value after '=': quoted, or up to a '#' comment, blanks around
// dropped.
QString Value(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && (text[0] == QLatin1Char('\'') || text[0] == QLatin1Char('"'))) {
        const QChar quote = text[0];
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (text[i] == quote)
                return Unescape(text.mid(1, i - 1));
        }
        // No closing quote: taken as it stands, as mysql does.
    }
    const qsizetype comment = text.indexOf(QLatin1Char('#'));
    if (comment >= 0)
        text = text.left(comment).trimmed();
    return Unescape(text);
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
    if (rights.othersMayWrite) {
        file.warnings << QStringLiteral(
                             "plik opcji %1 może zmienić każdy użytkownik, dlatego został pominięty "
                             "(chmod o-w)")
                             .arg(path);
        return file;
    }
    QFile content(path);
    if (!content.open(QIODevice::ReadOnly)) {
        file.problem = QStringLiteral("nie mogę odczytać pliku opcji %1: %2").arg(path, content.errorString());
        return file;
    }
    file.values = ParseOptionText(content.readAll());
    if (file.values.password && rights.othersMayRead)
        file.warnings << QStringLiteral(
                             "plik opcji %1 z hasłem mogą czytać inni użytkownicy; powinien go czytać "
                             "tylko właściciel (chmod 600)")
                             .arg(path);
    return file;
}

QString UserOptionFilePath()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return QString();
    return QDir(QFile::decodeName(home)).filePath(QStringLiteral(".my.cnf"));
}

}  // namespace harvoln
