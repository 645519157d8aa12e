#include "merge/stages/BatchInsert.h"

#include "dataaccess/Exceptions.h"
#include "sqlhelpers/SqlHelpers.h"

#include <algorithm>

namespace harvoln {

namespace {

// What the server's limit holds besides the statement: the command byte
// before it, and the byte its buffer keeps beyond what it reads (measured:
// a limit of 65,536 takes a statement of 65,534 bytes, not one more). The
// packet's header does not count.
constexpr long long kFraming = 2;

}  // namespace

int StatementLimit(long long maxAllowedPacket)
{
    return static_cast<int>(std::clamp<long long>(maxAllowedPacket - kFraming, 1, kLongestStatement));
}

QString StatementTooLong(const QString& what, long long statementBytes, int limit)
{
    return QStringLiteral(
               "%1 wymaga polecenia o długości %2 bajtów, a serwer przyjmuje polecenia o długości najwyżej "
               "%3 bajtów (max_allowed_packet = %4). Ustaw na serwerze max_allowed_packet = %5 lub "
               "więcej (SET GLOBAL max_allowed_packet = %5; dotyczy nowych połączeń) i uruchom łączenie "
               "ponownie; nic nie zostało zapisane.")
        .arg(what)
        .arg(statementBytes)
        .arg(limit)
        .arg(static_cast<long long>(limit) + kFraming)
        .arg(statementBytes + kFraming);
}

BatchInsert::BatchInsert(QString head, QString table, int limit, Send send)
    : head_(std::move(head)), table_(std::move(table)), limit_(limit), send_(std::move(send))
{
}

void BatchInsert::Add(const QString& row)
{
    // Characters, not bytes: the statement goes in cp1250, one byte each,
    // so this never counts short.
    if (head_.size() + row.size() > limit_)
        throw Exception(StatementTooLong(QStringLiteral("Zapis wiersza do tabeli %1 bazy docelowej").arg(table_),
                                         head_.size() + row.size(), limit_));
    if (!sql_.isEmpty() && sql_.size() + 2 + row.size() > limit_)
        Flush();
    if (sql_.isEmpty()) {
        sql_.reserve(std::min<qsizetype>(limit_, 64 * 1024));
        sql_ = head_;
    } else {
        sql_ += QStringLiteral(", ");
    }
    sql_ += row;
    ++rows_;
}

void BatchInsert::Flush()
{
    if (sql_.isEmpty())
        return;
    if (send_)
        send_(sql_);
    else
        ExecQuery(sql_);
    sql_.clear();
}

}  // namespace harvoln
