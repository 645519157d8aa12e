#include "merge/FailureHead.h"

#include "dataaccess/Exceptions.h"

#include <QRegularExpression>

namespace harvoln {

namespace {

// "Data too long for column 'PZ_NAZWISKO' at row 5": the column, or "" when
// the server words it otherwise (its messages in another language).
QString ColumnNamed(const QString& serverMessage)
{
    static const QRegularExpression column(QStringLiteral("column '(.+)' at row"));
    return column.match(serverMessage).captured(1);
}

}  // namespace

QString FailureHead(unsigned errorCode, const QString& serverMessage, bool galera)
{
    switch (KindOfError(errorCode)) {
        case DatabaseErrorKind::OutOfRange:
            return QStringLiteral(
                "Wartość zapisywana przy łączeniu (przesunięty klucz, numer lub dopisany tekst) nie mieści się w "
                "kolumnie bazy docelowej.\r\n");
        case DatabaseErrorKind::TextTooLong: {
            // A copied name as much as a text the run adds to: the column
            // tells the operator which.
            const QString column = ColumnNamed(serverMessage);
            return column.isEmpty()
                       ? QStringLiteral(
                           "Tekst zapisywany przy łączeniu jest za długi dla swojej kolumny w bazie docelowej.\r\n")
                       : QStringLiteral(
                             "Tekst zapisywany przy łączeniu jest za długi dla kolumny %1 bazy docelowej.\r\n")
                             .arg(column);
        }
        case DatabaseErrorKind::Deadlock:
            // A cluster node aborts the transaction whose writes conflict
            // with a write set certified on another node, with this code;
            // the server's "try restarting transaction" would only repeat
            // that while the other node works.
            if (galera)
                return QStringLiteral(
                    "Inny węzeł klastra Galera zapisywał do bazy docelowej w trakcie łączenia, więc klaster odrzucił "
                    "transakcję łączenia: nic nie zostało zapisane. Uruchom łączenie ponownie, gdy w klastrze nikt "
                    "nie zapisuje do tej bazy.\r\n");
            break;
        default:
            break;
    }
    return {};
}

}  // namespace harvoln
