#include "merge/TableChecks.h"

#include "dataaccess/Cp1250.h"
#include "dataaccess/Exceptions.h"
#include "dataaccess/Field.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QMap>

#include <algorithm>

namespace harvoln {

namespace {

// Every target table the run writes, in the order it writes them.
const QString kWrittenTables =
    QStringLiteral("'Userdb', 'Grupy', 'Mac', 'UserFvPozycje', 'UserUwagi', 'Pz', 'PzPozycje', 'Oplaty', 'Umowy'");

// Copied whole by position: columns must match in name and order.
const QStringList kCopiedTables = {QStringLiteral("Userdb"), QStringLiteral("Mac"), QStringLiteral("UserFvPozycje"),
                                   QStringLiteral("UserUwagi"), QStringLiteral("Umowy")};

// Column names of the copied tables in one schema, in order, by table.
QMap<QString, QStringList> ColumnsOfCopiedTables(const QString& schemaCondition, const ArgList& args)
{
    QString tables;
    for (const QString& table : kCopiedTables)
        tables += (tables.isEmpty() ? QStringLiteral("'") : QStringLiteral(", '")) + table + QLatin1Char('\'');
    // The names as UTF-8 in hex: the connection's code page would turn a
    // letter it cannot hold into "?" and two different names into one.
    QueryPtr q = OpenQuery(QStringLiteral("select TABLE_NAME, hex(convert(COLUMN_NAME using utf8mb4)) from "
                                          "information_schema.COLUMNS where ")
                               + schemaCondition + QStringLiteral(" and TABLE_NAME in (") + tables
                               + QStringLiteral(") order by TABLE_NAME, ORDINAL_POSITION"),
                           args);
    // Keyed in lower case: a server on Windows keeps table names so.
    QMap<QString, QStringList> columns;
    for (q->First(); !q->Eof(); q->Next())
        columns[q->Fields(0).AsString().toLower()].append(
            QString::fromUtf8(QByteArray::fromHex(q->Fields(1).AsString().toLatin1())));
    return columns;
}

}  // namespace

QStringList TablesWithoutTransactions()
{
    QueryPtr q = OpenQuery(QStringLiteral("select t.TABLE_NAME, t.ENGINE from information_schema.TABLES t "
                                          "join information_schema.ENGINES e on e.ENGINE = t.ENGINE "
                                          "where t.TABLE_SCHEMA = :p1 and e.TRANSACTIONS <> 'YES' "
                                          "and t.TABLE_NAME in (")
                               + kWrittenTables + QStringLiteral(") order by field(t.TABLE_NAME, ") + kWrittenTables
                               + QStringLiteral(")"),
                           {BazaDocelowa});
    QStringList tables;
    for (q->First(); !q->Eof(); q->Next())
        tables.append(q->Fields(0).AsString() + QStringLiteral(" (") + q->Fields(1).AsString() + QStringLiteral(")"));
    return tables;
}

CopiedColumns CheckCopiedColumns()
{
    // Two reads, so that a source that is also the target compares with
    // itself.
    const QMap<QString, QStringList> source = ColumnsOfCopiedTables(QStringLiteral("TABLE_SCHEMA = DATABASE()"), {});
    const QMap<QString, QStringList> target =
        ColumnsOfCopiedTables(QStringLiteral("TABLE_SCHEMA = :p1"), {BazaDocelowa});

    CopiedColumns copied;
    for (const QString& table : kCopiedTables) {
        const QStringList s = source.value(table.toLower());
        const QStringList t = target.value(table.toLower());
        if (s.isEmpty() || t.isEmpty()) {
            // Both missing: the failing copy will name it.
            if (s.isEmpty() && t.isEmpty())
                continue;
            throw Exception(QStringLiteral("Brak tabeli %1 w bazie %2.")
                                .arg(table, s.isEmpty() ? QStringLiteral("źródłowej") : QStringLiteral("docelowej")));
        }
        for (qsizetype i = 0; i < std::max(s.size(), t.size()); ++i) {
            if (i < s.size() && i < t.size() && s[i].compare(t[i], Qt::CaseInsensitive) == 0)
                continue;
            const QString head =
                QStringLiteral("Tabela %1 ma różne kolumny w bazie źródłowej i docelowej: ").arg(table);
            QString detail;
            if (i >= s.size())
                detail = QStringLiteral("kolumny %1 nie ma w źródłowej, a w docelowej to %2.").arg(i + 1).arg(t[i]);
            else if (i >= t.size())
                detail = QStringLiteral("kolumna %1 to %2 w źródłowej, a w docelowej jej nie ma.").arg(i + 1).arg(s[i]);
            else
                detail = QStringLiteral("kolumna %1 to %2 w źródłowej, a %3 w docelowej.").arg(i + 1).arg(s[i], t[i]);
            throw Exception(head + detail);
        }
        // The run names every column in its statements, which travel in the
        // connection's code page.
        for (const QString& column : s) {
            if (FromCp1250(ToCp1250(column)) != column)
                throw Exception(
                    QStringLiteral("Nazwy kolumny %1 tabeli %2 nie da się zapisać w stronie kodowej cp1250, "
                                   "w której program rozmawia z serwerem. Zmień nazwę tej kolumny w obu "
                                   "bazach.")
                        .arg(column, table));
        }
        copied.insert(table, s);
    }
    return copied;
}

}  // namespace harvoln
