#include "merge/stages/BatchInsert.h"

#include "dataaccess/Exceptions.h"
#include "sqlhelpers/SqlHelpers.h"

#include <algorithm>

namespace harvoln {

namespace {

// The packet's header and command byte, and a margin besides.
constexpr long long kFraming = 1024;

}  // namespace

int StatementLimit(long long maxAllowedPacket)
{
    return static_cast<int>(std::clamp<long long>(maxAllowedPacket - kFraming, 1, kLongestStatement));
}

BatchInsert::BatchInsert(QString head, QString table, int limit)
    : head_(std::move(head)), table_(std::move(table)), limit_(limit)
{
}

void BatchInsert::Add(const QString& row)
{
    // Characters, not bytes: the statement goes in cp1250, one byte each,
    // so this never counts short.
    if (head_.size() + row.size() > limit_)
        throw Exception(QStringLiteral("Wiersz zapisywany do tabeli %1 bazy docelowej ma %2 znaków, a serwer przyjmuje "
                                       "polecenia o długości najwyżej %3 bajtów. Zwiększ na serwerze ustawienie "
                                       "max_allowed_packet i uruchom łączenie ponownie; nic nie zostało zapisane.")
                            .arg(table_)
                            .arg(row.size())
                            .arg(limit_));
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
    ExecQuery(sql_);
    sql_.clear();
}

}  // namespace harvoln
