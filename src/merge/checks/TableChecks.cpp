#include "merge/checks/TableChecks.h"

#include "dataaccess/Cp1250.h"
#include "dataaccess/Exceptions.h"
#include "dataaccess/Field.h"
#include "merge/checks/ColumnTypes.h"
#include "merge/checks/TriggerBody.h"
#include "merge/RunValues.h"
#include "merge/WrittenTables.h"
#include "merge/stages/StatementWriter.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <vector>

namespace harvoln {

namespace {

// "'Grupy', 'Userdb', ...": every target table the run writes, in the order
// it first writes them.
QString WrittenTableNames()
{
    QStringList names;
    for (const WrittenTable& table : kWrittenTables)
        names.append(QLatin1String(table.name));
    return LiteralList(names);
}

// Copied by position: columns must match in name and order.
QStringList CopiedTables()
{
    QStringList tables;
    for (const WrittenTable& table : kWrittenTables)
        if (CopiedByPosition(table))
            tables.append(QLatin1String(table.name));
    return tables;
}

// A column as the server describes it.
struct ColumnDescription {
    QString name;
    QString type;  // COLUMN_TYPE
};

// The columns of the copied tables in one schema, in order, by table.
QMap<QString, QList<ColumnDescription>> ColumnsOfCopiedTables(const QString& schemaCondition, const ArgList& args)
{
    const QString tables = LiteralList(CopiedTables());
    // As UTF-8 in hex: the connection's code page would turn a letter it
    // cannot hold into "?" and two different names into one.
    QueryPtr q = OpenQuery(QStringLiteral("select TABLE_NAME, hex(convert(COLUMN_NAME using utf8mb4)), "
                                          "hex(convert(COLUMN_TYPE using utf8mb4)) from information_schema.COLUMNS "
                                          "where ")
                               + schemaCondition + QStringLiteral(" and TABLE_NAME in (") + tables
                               + QStringLiteral(") order by TABLE_NAME, ORDINAL_POSITION"),
                           args);
    auto text = [](Field& hex) { return QString::fromUtf8(QByteArray::fromHex(hex.AsString().toLatin1())); };
    // Keyed in lower case: a server on Windows keeps table names so.
    QMap<QString, QList<ColumnDescription>> columns;
    for (q->First(); !q->Eof(); q->Next())
        columns[q->Fields(0).AsString().toLower()].append({text(q->Fields(1)), text(q->Fields(2))});
    return columns;
}

QStringList NamesOf(const QList<ColumnDescription>& columns)
{
    QStringList names;
    for (const ColumnDescription& column : columns)
        names.append(column.name);
    return names;
}

// The target's written tables that `whatFromWhere` picks, in the order the run
// writes them, each as "Table (what)": `whatFromWhere` is "<what> from
// information_schema.TABLES t ... where ...".
QStringList WrittenTablesListed(const QString& whatFromWhere)
{
    const QString written = WrittenTableNames();
    QueryPtr q = OpenQuery(QStringLiteral("select t.TABLE_NAME, ") + whatFromWhere
                               + QStringLiteral(" and t.TABLE_SCHEMA = :p1 and t.TABLE_NAME in (") + written
                               + QStringLiteral(") order by field(t.TABLE_NAME, ") + written + QStringLiteral(")"),
                           {BazaDocelowa});
    QStringList tables;
    for (q->First(); !q->Eof(); q->Next())
        tables.append(q->Fields(0).AsString() + QStringLiteral(" (") + q->Fields(1).AsString() + QStringLiteral(")"));
    return tables;
}

}  // namespace

QStringList TablesWithoutTransactions()
{
    return WrittenTablesListed(
        QStringLiteral("t.ENGINE from information_schema.TABLES t join information_schema.ENGINES "
                       "e on e.ENGINE = t.ENGINE where e.TRANSACTIONS <> 'YES'"));
}

QStringList WrittenTablesThatAreNotBaseTables()
{
    return WrittenTablesListed(
        QStringLiteral("t.TABLE_TYPE from information_schema.TABLES t where t.TABLE_TYPE <> 'BASE TABLE'"));
}

QStringList TriggersWritingWithoutTransactions()
{
    const QString written = WrittenTableNames();
    QueryPtr triggers = OpenQuery(QStringLiteral("select TRIGGER_NAME, EVENT_OBJECT_TABLE, ACTION_STATEMENT from "
                                                 "information_schema.TRIGGERS where EVENT_OBJECT_SCHEMA = :p1 "
                                                 "and EVENT_OBJECT_TABLE in (")
                                      + written + QStringLiteral(") order by field(EVENT_OBJECT_TABLE, ") + written
                                      + QStringLiteral("), TRIGGER_NAME"),
                                  {BazaDocelowa});
    if (triggers->RecordCount() == 0)
        return {};

    // Every table without transactions on the server, as "database.table"
    // in lower case: names are compared as a server on Windows would.
    QueryPtr plain = OpenQuery(
        QStringLiteral("select lower(t.TABLE_SCHEMA), lower(t.TABLE_NAME) from information_schema.TABLES t "
                       "join information_schema.ENGINES e on e.ENGINE = t.ENGINE where e.TRANSACTIONS <> 'YES'"));
    QSet<QString> withoutTransactions;
    for (plain->First(); !plain->Eof(); plain->Next())
        withoutTransactions.insert(plain->Fields(0).AsString() + u'.' + plain->Fields(1).AsString());

    const QString target = BazaDocelowa.toLower();
    QStringList found;
    for (triggers->First(); !triggers->Eof(); triggers->Next()) {
        QStringList named;
        for (const NamedIdentifier& id : IdentifiersInBody(triggers->Fields(2).AsString())) {
            const QString database = id.database.isEmpty() ? target : id.database.toLower();
            const QString full = database + u'.' + id.name.toLower();
            const QString shown = id.database.isEmpty() ? id.name : id.database + u'.' + id.name;
            if (withoutTransactions.contains(full) && !named.contains(shown))
                named.append(shown);
        }
        if (!named.isEmpty())
            found.append(triggers->Fields(0).AsString() + QStringLiteral(" (") + triggers->Fields(1).AsString()
                         + QStringLiteral(": ") + named.join(QStringLiteral(", ")) + QStringLiteral(")"));
    }
    return found;
}

CopiedColumns CheckCopiedColumns()
{
    // Two reads, so that a source that is also the target compares with
    // itself.
    const QMap<QString, QList<ColumnDescription>> source =
        ColumnsOfCopiedTables(QStringLiteral("TABLE_SCHEMA = DATABASE()"), {});
    const QMap<QString, QList<ColumnDescription>> target =
        ColumnsOfCopiedTables(QStringLiteral("TABLE_SCHEMA = :p1"), {BazaDocelowa});

    CopiedColumns copied;
    for (const QString& table : CopiedTables()) {
        const QList<ColumnDescription> sourceColumns = source.value(table.toLower());
        const QList<ColumnDescription> targetColumns = target.value(table.toLower());
        const QStringList s = NamesOf(sourceColumns);
        const QStringList t = NamesOf(targetColumns);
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
        // Every value of the source's column must fit the target's as it is.
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QString& from = sourceColumns[i].type;
            const QString& to = targetColumns[i].type;
            if (!ColumnHolds(to, from))
                throw Exception(QStringLiteral("Kolumna %1.%2 bazy docelowej (%3) nie pomieści każdej wartości tej "
                                               "kolumny z bazy źródłowej (%4): część danych zostałaby obcięta albo "
                                               "zaokrąglona, dlatego nic nie zostało zapisane.")
                                    .arg(table, t[i], to, from));
        }
        copied.insert(table, s);
    }
    return copied;
}

namespace {

// The source tables copied whole that customers own, in the catalogue's
// order: a table's position is its column in SourceCustomerKeysQuery.
std::vector<const WrittenTable*> OwnedCopiedWhole()
{
    // The contracts are left out: only those of copied customers move, found
    // by their owner.
    std::vector<const WrittenTable*> owned;
    for (const WrittenTable& table : kWrittenTables)
        if (table.written == Written::CopiedWhole && table.owner)
            owned.push_back(&table);
    return owned;
}

}  // namespace

SqlStatement SourceCustomerKeysQuery()
{
    QString sql = QStringLiteral("select ");
    for (const WrittenTable* table : OwnedCopiedWhole())
        sql += QString::fromLatin1(sql.size() > 7 ? ", " : "") + QStringLiteral("(select min(")
               + QLatin1String(table->owner) + QStringLiteral(") from ") + QLatin1String(table->name)
               + QStringLiteral(" where ") + QLatin1String(table->owner) + QStringLiteral(" <= 0)");
    return {sql, {}};
}

void CheckSourceCustomerKeys()
{
    const std::vector<const WrittenTable*> owned = OwnedCopiedWhole();
    QueryPtr q = OpenQuery(SourceCustomerKeysQuery());
    for (int i = 0; i < static_cast<int>(owned.size()); ++i) {
        Field& lowest = q->Fields(i);
        if (lowest.IsNull())
            continue;
        // Read as text: a key beyond 32 bits must not fail the check itself.
        const QString text = lowest.AsString();
        throw Exception(QStringLiteral("Tabela %1 bazy źródłowej ma w kolumnie %2 klucze klientów mniejsze od 1 "
                                       "(najmniejszy: %3). Po przesunięciu trafiłyby na klientów bazy docelowej, "
                                       "dlatego nic nie zostało zapisane. Nadaj tym klientom klucze dodatnie.")
                            .arg(QLatin1String(owned[i]->name), QLatin1String(owned[i]->owner), text));
    }
}

}  // namespace harvoln
