#include "merge/checks/RepeatCheck.h"

#include "merge/RunValues.h"
#include "merge/checks/StoredValues.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QStringList>

namespace harvoln {

namespace {

// What a run writes of its own into a customer row, whatever it copies.
bool ShiftedByTheRun(const QString& column)
{
    for (const char* shifted : {"U_INDEX", "U_NRKLIENTA", "U_GRUPA10"})
        if (column.compare(QLatin1String(shifted), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One column's part of a row's fingerprint: its bytes with their length
// in front, "n" for NULL, so that no two rows of different columns share
// one.
QString Part(const QString& bytes)
{
    return QStringLiteral("coalesce(concat(length(%1), ':', %1), 'n')").arg(bytes);
}

bool IsFloating(const TargetColumn& column)
{
    return column.dataType == QLatin1String("float") || column.dataType == QLatin1String("double")
           || column.dataType == QLatin1String("real");
}

}  // namespace

std::vector<EarlierMerge> FindEarlierCopies()
{
    const TargetColumns target = ReadTargetColumns(QStringLiteral("Userdb"));
    QStringList sourceSide;
    QStringList targetSide;
    QStringList sourceParts;
    QStringList targetParts;
    RowComparison row;
    int n = 0;
    for (const QString& name : ReadSourceColumns(QStringLiteral("Userdb"))) {
        const TargetColumn column = target.value(name.toUpper());
        // A column the target lacks fails the run's own column check.
        if (ShiftedByTheRun(name) || column.name.isEmpty())
            continue;
        const QString alias = QStringLiteral("c%1").arg(++n);
        sourceSide << QuoteIdentifier(name) + QLatin1Char(' ') + alias;
        targetSide << QStringLiteral("u.") + QuoteIdentifier(column.name) + QLatin1Char(' ') + alias;
        // A floating value is left to the comparison of the pairs: its text
        // depends on the width of the type that prints it.
        if (!IsFloating(column)) {
            sourceParts << Part(QStringLiteral("cast(%1 as binary)").arg(AsStored(column, QuoteIdentifier(name))));
            targetParts << Part(QStringLiteral("cast(u.%1 as binary)").arg(QuoteIdentifier(column.name)));
        }
        row.Add(column, QStringLiteral("t.") + alias, QStringLiteral("s.") + alias);
    }
    if (n == 0)
        return {};
    const QString fingerprint = QStringLiteral("md5(concat(%1)) h");
    const QString T = QuotedTarget();
    // Both sides are read once into tables of their own, with their
    // fingerprints; the server joins them on the fingerprint, then compares
    // the pairs it found column by column. The LIMIT keeps either from
    // being merged into the join, which would compare every pair.
    const QString sql =
        QStringLiteral("select g.GR_INDEX, g.GR_NAZWA, count(*) from (select ") + sourceSide.join(QStringLiteral(", "))
        + QStringLiteral(", ")
        + fingerprint.arg(sourceParts.isEmpty() ? QStringLiteral("''") : sourceParts.join(QStringLiteral(", ")))
        + QStringLiteral(" from Userdb limit 18446744073709551615) s join (select ")
        + targetSide.join(QStringLiteral(", ")) + QStringLiteral(", ")
        + fingerprint.arg(targetParts.isEmpty() ? QStringLiteral("''") : targetParts.join(QStringLiteral(", ")))
        + QStringLiteral(", u.U_GRUPA10 grp from ") + T + QStringLiteral(".Userdb u join ") + T
        + QStringLiteral(
            ".Grupy f on f.GR_INDEX = u.U_GRUPA10 where f.GR_NAZWA like :p1 limit 18446744073709551615) t "
            "on t.h = s.h join ")
        + T + QStringLiteral(".Grupy g on g.GR_INDEX = t.grp where ") + row.AllSame()
        + QStringLiteral(" group by g.GR_INDEX, g.GR_NAZWA order by g.GR_INDEX");
    QueryPtr q = OpenQuery(sql, {QStringLiteral("#FUZJA%")});
    std::vector<EarlierMerge> copies;
    for (q->First(); !q->Eof(); q->Next())
        copies.push_back({q->Fields(0).AsInteger(), q->Fields(1).AsString(), q->Fields(2).AsString().toLongLong()});
    return copies;
}

QString RepeatText(const std::vector<EarlierMerge>& copies)
{
    QStringList groups;
    for (const EarlierMerge& copy : copies) {
        const QString when = copy.groupName.mid(6).trimmed();
        groups << QStringLiteral("grupa %1 (GR_INDEX = %2, łączenie z %3): %4 klientów")
                      .arg(copy.groupName)
                      .arg(copy.groupKey)
                      .arg(when.isEmpty() ? QStringLiteral("nieznanej daty") : when)
                      .arg(copy.customers);
    }
    return QStringLiteral(
               "Ta baza źródłowa była już dołączona do bazy docelowej. Jej klienci są już w bazie docelowej:\n%1\n"
               "Ponowne łączenie skopiowałoby ich jeszcze raz i każdy z nich byłby rozliczany podwójnie.")
        .arg(groups.join(QLatin1Char('\n')));
}

}  // namespace harvoln
