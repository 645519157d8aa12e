#include "merge/checks/Galera.h"

#include "dataaccess/Exceptions.h"
#include "merge/RunValues.h"
#include "merge/WrittenTables.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace harvoln {

namespace {

long long Whole(const Field& field)
{
    return std::llround(field.AsFloat());
}

}  // namespace

QString WriteSetRefusal(const GaleraSettings& settings, const RunWrites& writes)
{
    if (!settings.on)
        return {};
    QStringList over;
    QStringList names;
    if (settings.maxRows > 0 && writes.rows > settings.maxRows) {
        over << QStringLiteral(
                    "wsrep_max_ws_rows = %1 pozwala na mniej wierszy w jednej transakcji, niż zapisze łączenie "
                    "(około %2).")
                    .arg(settings.maxRows)
                    .arg(writes.rows);
        names << QStringLiteral("wsrep_max_ws_rows");
    }
    if (settings.maxSize > 0 && writes.bytes > settings.maxSize) {
        over << QStringLiteral(
                    "wsrep_max_ws_size = %1 pozwala na mniej bajtów w jednej transakcji, niż zapisze łączenie "
                    "(około %2, według przeciętnej długości wierszy tabel).")
                    .arg(settings.maxSize)
                    .arg(writes.bytes);
        names << QStringLiteral("wsrep_max_ws_size");
    }
    if (over.isEmpty())
        return {};
    return QStringLiteral(
               "Serwer jest węzłem klastra Galera, który odrzuciłby transakcję łączenia dopiero przy zatwierdzaniu, "
               "po całej pracy: ")
           + over.join(QLatin1Char(' '))
           + QStringLiteral(" Dlatego nic nie zostało zapisane. Zwiększ na czas łączenia ")
           + names.join(QStringLiteral(" i ")) + QLatin1Char('.');
}

GaleraSettings ReadGaleraSettings()
{
    GaleraSettings settings;
    try {
        const QueryPtr q = OpenQuery(QStringLiteral("select @@wsrep_on, @@wsrep_max_ws_rows, @@wsrep_max_ws_size"));
        settings.on = Whole(q->Fields(0)) != 0;
        settings.maxRows = Whole(q->Fields(1));
        settings.maxSize = Whole(q->Fields(2));
    } catch (const EDatabaseError& failure) {
        // MySQL: no Galera.
        if (failure.Kind() != DatabaseErrorKind::UnknownVariable)
            throw;
        settings = {};
    }
    return settings;
}

RunWrites EstimateRunWrites()
{
    // The rows as the run writes them (the catalogue says how many for each
    // table): the documents as the opening balances decide them, a request
    // for an overdue debt, another for the debt beyond it, a payment for a
    // credit; the source's rows and owners counted in its tables.
    QString sql = QStringLiteral(
        "select count(*), "
        "coalesce(sum(U_SALDOZALEGLE > 0) + sum(U_SALDO < 0 and -U_SALDO > U_SALDOZALEGLE), 0), "
        "coalesce(sum(U_SALDOZALEGLE = 0 and U_SALDO > 0), 0)");
    for (const WrittenTable& table : kWrittenTables) {
        if (table.writes == RowWrites::EachSourceRow)
            sql += QStringLiteral(", (select count(*) from ") + QLatin1String(table.name) + QLatin1Char(')');
        else if (table.writes == RowWrites::EachSourceOwner)
            sql += QStringLiteral(", (select count(distinct ") + QLatin1String(table.owner) + QStringLiteral(") from ")
                   + QLatin1String(table.name) + QLatin1Char(')');
    }
    const QueryPtr q = OpenQuery(sql + QStringLiteral(" from Userdb"));
    const long long customers = Whole(q->Fields(0));
    const long long requests = Whole(q->Fields(1));
    const long long payments = Whole(q->Fields(2));
    std::array<long long, kWrittenTableCount> rows{};
    int counted = 3;
    for (std::size_t i = 0; i < kWrittenTableCount; ++i) {
        switch (kWrittenTables[i].writes) {
            case RowWrites::One:
                rows[i] = 1;
                break;
            case RowWrites::EachSourceRow:
                rows[i] = Whole(q->Fields(counted++));
                break;
            case RowWrites::EachSourceOwner:
                rows[i] = std::min(Whole(q->Fields(counted++)), customers);
                break;
            case RowWrites::EachRequest:
                rows[i] = requests;
                break;
            case RowWrites::EachPaymentTwice:
                rows[i] = 2 * payments;
                break;
        }
    }

    // The bytes are an estimate: the server's average row length of each
    // table (its data over its rows, pages' free room included) for every
    // row, the source's for copied rows, the target's for the rows the run
    // makes. A table without rows counts none.
    const QueryPtr lengths = OpenQuery(
        QStringLiteral("select TABLE_NAME, TABLE_SCHEMA = database(), AVG_ROW_LENGTH from information_schema.TABLES "
                       "where TABLE_SCHEMA in (database(), :p1)"),
        {BazaDocelowa});
    RunWrites writes;
    for (const long long tableRows : rows)
        writes.rows += tableRows;
    for (lengths->First(); !lengths->Eof(); lengths->Next()) {
        const QString name = lengths->Fields(0).AsString();
        const bool inSource = lengths->Fields(1).AsInteger() != 0;
        for (std::size_t i = 0; i < kWrittenTableCount; ++i) {
            const WrittenTable& table = kWrittenTables[i];
            if (CopiedByPosition(table) == inSource
                && name.compare(QString::fromLatin1(table.name), Qt::CaseInsensitive) == 0)
                writes.bytes += rows[i] * Whole(lengths->Fields(2));
        }
    }
    return writes;
}

}  // namespace harvoln
