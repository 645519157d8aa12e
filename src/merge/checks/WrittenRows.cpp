#include "merge/checks/WrittenRows.h"

#include "dataaccess/Exceptions.h"
#include "merge/RunValues.h"
#include "merge/WrittenTables.h"
#include "merge/checks/StoredValues.h"
#include "merge/stages/StatementWriter.h"
#include "sqlhelpers/ConcurrentReads.h"
#include "sqlhelpers/SqlHelpers.h"

namespace harvoln {

namespace {

const QString kBilansOtwarcia = QStringLiteral("Bilans otwarcia z połączenia baz");
const QString kPrzelew = QStringLiteral("przelew");
const QString kOpisUmowy = QStringLiteral("Przeniesiona z bilansem otwarcia z HARVOLN - bez możliwości edycji");
const QString kDopisekUmowy = QStringLiteral(" (HARVOLN)");
constexpr long long kContractNumberShift = 2000000000;

QString Num(long long value)
{
    return QString::number(value);
}

QString Text(const QString& value)
{
    return LiteralText(value);
}

QString Target(const QString& table)
{
    return QuotedTarget() + QLatin1Char('.') + table;
}

long long Scalar(const QString& sql)
{
    QueryPtr q = OpenQuery(sql);
    return q->IsEmpty() || q->Fields(0).IsNull() ? 0 : q->Fields(0).AsString().toLongLong();
}

// The merge's customers and the rows they own: owner keys in its range.
struct Owners {
    long long low;   // exclusive
    long long high;  // inclusive
    QString Of(const QString& column) const
    {
        return column + QStringLiteral(" > ") + Num(low) + QStringLiteral(" and ") + column + QStringLiteral(" <= ")
               + Num(high);
    }
};

QString CountDifference(long long actual, long long expected)
{
    return QStringLiteral("w bazie docelowej %1 wierszy, według bazy źródłowej powinno być %2")
        .arg(actual)
        .arg(expected);
}

// The first row whose columns differ, or that misses its counterpart
// (`present` false), in `order`; empty when every row agrees.
QString FirstDifference(const QString& keyName, const QString& keyExpr, const RowComparison& row,
                        const QString& fromWhere, const QString& present, const QString& order, const QString& missing)
{
    QueryPtr q = OpenQuery(QStringLiteral("select ") + keyExpr + QStringLiteral(", ") + present + QStringLiteral(", ")
                           + row.FirstDifferent() + QStringLiteral(", ") + row.StoredOfFirstDifferent()
                           + QStringLiteral(", ") + row.ExpectedOfFirstDifferent() + fromWhere
                           + QStringLiteral(" and not (") + present + QStringLiteral(" and ") + row.AllSame()
                           + QStringLiteral(") order by ") + order + QStringLiteral(" limit 1"));
    if (q->IsEmpty())
        return QString();
    const QString key = keyName + QStringLiteral(" = ") + q->Fields(0).AsString();
    if (q->Fields(1).IsNull() || q->Fields(1).AsInteger() == 0)
        return missing.arg(key);
    const QString column = row.ColumnAt(q->Fields(2).AsInteger());
    const auto value = [&q](int i) { return q->Fields(i).IsNull() ? QStringLiteral("NULL") : q->Fields(i).AsString(); };
    return QStringLiteral("wiersz %1: kolumna %2 ma wartość %3, a powinna mieć %4")
        .arg(key, column, value(3), value(4));
}

// A column of the target that a comparison names; Exception when the
// target has none of that name.
TargetColumn Column(const TargetColumns& columns, const QString& table, const QString& name)
{
    const TargetColumn column = columns.value(name.toUpper());
    if (column.name.isEmpty())
        throw Exception(QStringLiteral("Tabela %1 bazy docelowej nie ma kolumny %2").arg(table, name));
    return column;
}

// The columns the comparisons name, of every written table, read once.
struct Catalogue {
    QMap<QString, TargetColumns> target;
    QMap<QString, QStringList> source;
    TargetColumns Target(const QString& table) const { return target.value(table.toLower()); }
    QStringList Source(const QString& table) const { return source.value(table.toLower()); }
};

Catalogue ReadCatalogue()
{
    QStringList written;
    QStringList copied;
    for (const WrittenTable& table : kWrittenTables) {
        written << QLatin1String(table.name);
        if (CopiedByPosition(table))
            copied << QLatin1String(table.name);
    }
    return {ReadTargetColumnsOf(written), ReadSourceColumnsOf(copied)};
}

// "sum(crc32(...))" of rows' parts: every row's checksum added up, exactly
// (the sum is a decimal), so that a row changed, missing or extra changes
// it; 0 for no row.
QString ChecksumSum(const QStringList& parts)
{
    return QStringLiteral("coalesce(sum(") + RowChecksum(parts) + QStringLiteral("), 0)");
}

// Bound to a side of a checksum comparison: the stored one reads the
// target's values, the expected one what they should be.
enum class Side { Stored, Expected };

// One side's checksum parts of a row comparison, before `lead` parts of
// its own.
QStringList PartsOf(const RowComparison& row, Side side, const QStringList& lead)
{
    return lead + (side == Side::Stored ? row.StoredParts() : row.ExpectedParts());
}

// One table's comparison: two reads and a verdict. The expected side reads
// the source and the rules alone, nothing of the target, so that a session
// of its own may read it while the run's session reads the stored side.
// The verdict takes the first row of each read (NULL as a null text) and
// reads on, row by row, only where the two disagree.
struct TableCheck {
    QString table;
    QString expectedRead;  // empty: none
    QString storedRead;
    std::function<QString(const QStringList& expected, const QStringList& stored)> verdict;
};

long long Figure(const QStringList& row, int at)
{
    return row.value(at).toLongLong();
}

// Whether two checksum sums, read as texts of one decimal type, agree.
bool SameSum(const QString& expected, const QString& stored)
{
    return !expected.isNull() && expected == stored;
}

// The verdict of two sides that are counted and summed up by their
// checksums: the counts first, then the sums; only where the sums differ
// is the table compared row by row.
QString CountsThenSums(long long actual, long long expected, bool sameSums, const std::function<QString()>& rowByRow)
{
    if (actual != expected)
        return CountDifference(actual, expected);
    if (actual == 0 || sameSums)
        return QString();
    return rowByRow();
}

// The first row that differs, found row by row: the slower comparison that
// runs where the checksums of both sides disagree.
QString CopiedWholeRowByRow(const WrittenTable& table, const MergedRows& merge, const Owners& owners,
                            const Catalogue& catalogue);

// How much the copy raised the customer numbers: as much as it raised the
// lowest source customer's, whose copy is the lowest of the run's range.
// As a literal ("null" when that copy is missing): the expected side reads
// nothing of the target.
QString CustomerNumberShift(const MergedRows& merge)
{
    QueryPtr q = OpenQuery(
        QStringLiteral("select (select n0.U_NRKLIENTA from %1 n0 where n0.U_INDEX = %2 + (select min(U_INDEX) from "
                       "Userdb)) - (select s0.U_NRKLIENTA from Userdb s0 order by s0.U_INDEX limit 1)")
            .arg(Target(QStringLiteral("Userdb")), Num(merge.OffsetUser)));
    return q->IsEmpty() || q->Fields(0).IsNull() ? QStringLiteral("null") : q->Fields(0).AsString();
}

// A table copied whole: every source row under its shifted key, each
// column as the target stores the source's value. The rows of both sides
// are counted and summed up by their checksums, each side in one scan
// without a join; only where the sums differ are they joined row by row.
TableCheck CopiedWholeCheck(const WrittenTable& table, const MergedRows& merge, const Owners& owners,
                            const Catalogue& catalogue, const QString& numberShift)
{
    const QString name = QLatin1String(table.name);
    const QString key = QLatin1String(table.key);
    const QString owner = QLatin1String(table.owner);
    const bool customers = key == owner;
    const TargetColumns columns = catalogue.Target(name);
    // The keys compared as their distances from the lowest: the copy
    // shifts them all by one number. The customers' keys by the run's
    // offset.
    const QString storedKey = customers ? QStringLiteral("t.") + key + QStringLiteral(" - ") + Num(merge.OffsetUser)
                                        : QStringLiteral("t.") + key + QStringLiteral(" - (select min(") + key
                                              + QStringLiteral(") from ") + Target(name) + QStringLiteral(" where ")
                                              + owners.Of(owner) + QLatin1Char(')');
    const QString expectedKey = customers ? QStringLiteral("s.") + key
                                          : QStringLiteral("s.") + key + QStringLiteral(" - (select min(") + key
                                                + QStringLiteral(") from ") + name + QLatin1Char(')');
    RowComparison row;
    for (const QString& column : catalogue.Source(name)) {
        if (column.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        const QString s = QStringLiteral("s.") + QuoteIdentifier(column);
        QString expectedValue = s;
        if (column.compare(owner, Qt::CaseInsensitive) == 0)
            expectedValue = s + QStringLiteral(" + ") + Num(merge.OffsetUser);
        else if (customers && column.compare(QLatin1String("U_NRKLIENTA"), Qt::CaseInsensitive) == 0)
            expectedValue = s + QStringLiteral(" + (") + numberShift + QLatin1Char(')');
        const bool group = customers && column.compare(QLatin1String("U_GRUPA10"), Qt::CaseInsensitive) == 0;
        if (group)
            expectedValue = Num(merge.group);
        const TargetColumn target = Column(columns, name, column);
        row.Add(target, QStringLiteral("t.") + QuoteIdentifier(target.name), expectedValue,
                group ? Expected::Constant : Expected::PerRow);
    }
    return {name,
            QStringLiteral("select count(*) n, ") + ChecksumSum(PartsOf(row, Side::Expected, {expectedKey}))
                + QStringLiteral(" h from ") + row.ConstantParts() + QStringLiteral(", ") + name + QStringLiteral(" s"),
            QStringLiteral("select count(*) n, ") + ChecksumSum(PartsOf(row, Side::Stored, {storedKey}))
                + QStringLiteral(" h from ") + Target(name) + QStringLiteral(" t where ")
                + owners.Of(QStringLiteral("t.") + owner),
            [table, merge, owners, catalogue](const QStringList& e, const QStringList& t) {
                return CountsThenSums(Figure(t, 0), Figure(e, 0), SameSum(e.value(1), t.value(1)),
                                      [&] { return CopiedWholeRowByRow(table, merge, owners, catalogue); });
            }};
}

QString CopiedWholeRowByRow(const WrittenTable& table, const MergedRows& merge, const Owners& owners,
                            const Catalogue& catalogue)
{
    const QString name = QLatin1String(table.name);
    const QString key = QLatin1String(table.key);
    const QString owner = QLatin1String(table.owner);
    const bool customers = key == owner;
    // The rows on each side and their lowest keys, one scan each.
    const QString countAndLowest = QStringLiteral("select count(*), min(") + key + QStringLiteral(") from ");
    QueryPtr source = OpenQuery(countAndLowest + name);
    const long long expected = source->Fields(0).AsString().toLongLong();
    const long long sourceLowest = source->Fields(1).IsNull() ? 0 : source->Fields(1).AsString().toLongLong();
    source.reset();
    QueryPtr target = OpenQuery(countAndLowest + Target(name) + QStringLiteral(" where ") + owners.Of(owner));
    const long long actual = target->Fields(0).AsString().toLongLong();
    const long long targetLowest = target->Fields(1).IsNull() ? 0 : target->Fields(1).AsString().toLongLong();
    target.reset();
    if (actual != expected)
        return CountDifference(actual, expected);
    if (expected == 0)
        return QString();

    // The shifts the copy gave: of the customers' keys, and of the other
    // tables' keys as their lowest copied key tells.
    const long long keyShift = customers ? merge.OffsetUser : targetLowest - sourceLowest;
    const QString joined = QStringLiteral(" from ") + name + QStringLiteral(" s left join ") + Target(name)
                           + QStringLiteral(" t on t.") + key + QStringLiteral(" = s.") + key + QStringLiteral(" + ")
                           + Num(keyShift);
    long long numberShift = 0;
    if (customers)
        numberShift = Scalar(QStringLiteral("select t.U_NRKLIENTA - s.U_NRKLIENTA") + joined
                             + QStringLiteral(" where t.U_INDEX is not null order by s.U_INDEX limit 1"));

    const TargetColumns columns = catalogue.Target(name);
    RowComparison row;
    for (const QString& column : catalogue.Source(name)) {
        const QString s = QStringLiteral("s.") + QuoteIdentifier(column);
        QString expectedValue = s;
        if (column.compare(key, Qt::CaseInsensitive) == 0)
            expectedValue = s + QStringLiteral(" + ") + Num(keyShift);
        else if (column.compare(owner, Qt::CaseInsensitive) == 0)
            expectedValue = s + QStringLiteral(" + ") + Num(merge.OffsetUser);
        else if (customers && column.compare(QLatin1String("U_NRKLIENTA"), Qt::CaseInsensitive) == 0)
            expectedValue = s + QStringLiteral(" + ") + Num(numberShift);
        else if (customers && column.compare(QLatin1String("U_GRUPA10"), Qt::CaseInsensitive) == 0)
            expectedValue = Num(merge.group);
        const TargetColumn target = Column(columns, name, column);
        row.Add(target, QStringLiteral("t.") + QuoteIdentifier(target.name), expectedValue);
    }
    return FirstDifference(key, QStringLiteral("s.") + key + QStringLiteral(" + ") + Num(keyShift), row,
                           joined + QStringLiteral(" where 1"),
                           QStringLiteral("(t.") + key + QStringLiteral(" is not null)"), QStringLiteral("s.") + key,
                           QStringLiteral("brak wiersza %1"));
}

QString Suffix(const MergedRows& merge)
{
    return merge.monthly ? QStringLiteral("/%1/%2").arg(merge.day.month()).arg(merge.day.year())
                         : QStringLiteral("/%1").arg(merge.day.year());
}

// What the numbers of one kind of the new documents tell, read with the
// document's other figures: count, distinct numbers, lowest, highest and
// distinct per-customer marks, from `at` on.
struct NumberFigures {
    long long count = 0;
    long long distinct = 0;
    long long first = 0;
    long long last = 0;
    bool firstNull = true;
    long long perCustomer = 0;
};

// "count(*) fn, count(distinct N) fd, min(N) ff, max(N) fl, count(distinct
// M) fc": the figures of NumberFigures, in order. Without M, fc is the
// count.
QString NumberFiguresSql(const QString& number, const QString& onePerCustomer = QString())
{
    return QStringLiteral("count(*) fn, count(distinct ") + number + QStringLiteral(") fd, min(") + number
           + QStringLiteral(") ff, max(") + number + QStringLiteral(") fl, ")
           + (onePerCustomer.isEmpty() ? QStringLiteral("count(*)")
                                       : QStringLiteral("count(distinct ") + onePerCustomer + QLatin1Char(')'))
           + QStringLiteral(" fc");
}
NumberFigures ReadNumberFigures(const QStringList& row, int at)
{
    NumberFigures f;
    f.count = Figure(row, at);
    f.distinct = Figure(row, at + 1);
    f.firstNull = row.value(at + 2).isNull();
    f.first = Figure(row, at + 2);
    f.last = Figure(row, at + 3);
    f.perCustomer = Figure(row, at + 4);
    return f;
}

// The new documents of one kind follow each other from the number after
// the target's latest, each number once.
QString CompareNumbers(const NumberFigures& f, const QString& number, long long latest, const QString& twice)
{
    if (f.count == 0)
        return QString();
    if (f.perCustomer != f.count)
        return twice;
    if (f.distinct != f.count || f.last - f.first + 1 != f.count || f.firstNull)
        return QStringLiteral(
                   "numery %1 od %2 do %3: %4 dokumentów, %5 różnych numerów; powinny być kolejne, bez luk "
                   "i powtórzeń")
            .arg(number)
            .arg(f.first)
            .arg(f.last)
            .arg(f.count)
            .arg(f.distinct);
    if (latest >= 0 && f.first != latest + 1)
        return QStringLiteral("numery %1 zaczynają się od %2, a powinny od %3 (po ostatnim numerze bazy docelowej)")
            .arg(number)
            .arg(f.first)
            .arg(latest + 1);
    return QString();
}

// Where the source's balance calls for a request, its amount: overdue
// (issued yesterday) or not yet due.
QString RequestAmount(const QString& overdue)
{
    return QStringLiteral(
               "if(%1, s.U_SALDOZALEGLE, if(s.U_SALDO < 0 and -s.U_SALDO > coalesce(s.U_SALDOZALEGLE, 0), "
               "-s.U_SALDO - coalesce(s.U_SALDOZALEGLE, 0), null))")
        .arg(overdue);
}

struct BalanceDays {
    QString today;
    QString yesterday;
    QString due;
};

BalanceDays DaysOf(const QDate& day)
{
    return {Text(day.toString(Qt::ISODate)), Text(day.addDays(-1).toString(Qt::ISODate)),
            Text(day.addDays(21).toString(Qt::ISODate))};
}

QString OverdueRequest(const BalanceDays& days)
{
    return QStringLiteral("(p.PZ_DATAWYSTAWIENIA <=> %1 and s.U_SALDOZALEGLE > 0)").arg(days.yesterday);
}

// The requests the source's balances call for, one row each: every source
// customer `s` joined to `a`, whose k is 1 for the overdue request and 2
// for the one not yet due; each with the row of `constants`.
QString CalledForRequests(const QString& constants)
{
    return QStringLiteral(" from ") + constants
           + QStringLiteral(
               ", Userdb s join (select 1 k union all select 2 k) a on (a.k = 1 and s.U_SALDOZALEGLE > 0) or (a.k = "
               "2 and s.U_SALDO < 0 and -s.U_SALDO > coalesce(s.U_SALDOZALEGLE, 0))");
}
const QString kOverdueArm = QStringLiteral("(a.k = 1)");

// A request's columns and what each should hold, `overdue` telling its
// kind; with `numberText` its number text too, which a checksum takes
// apart (NumberTextSame).
RowComparison RequestRow(const MergedRows& merge, const TargetColumns& columns, const QString& overdue,
                         bool numberText = false)
{
    const BalanceDays days = DaysOf(merge.day);
    const QString amount = RequestAmount(overdue);
    const QString pz = QStringLiteral("Pz");
    constexpr Expected each = Expected::PerRow;
    constexpr Expected one = Expected::Constant;
    const std::tuple<const char*, QString, Expected> expected[] = {
        {"PZ_DATAWYSTAWIENIA", QStringLiteral("if(%1, %2, %3)").arg(overdue, days.yesterday, days.today), each},
        {"PZ_DATAPLATNOSCI", QStringLiteral("if(%1, %2, %3)").arg(overdue, days.yesterday, days.due), each},
        {"PZ_UWAGI", Text(kBilansOtwarcia), one},
        {"PZ_OPERATORID", QStringLiteral("0"), one},
        {"PZ_FORMAPLATNOSCI", Text(kPrzelew), one},
        {"PZ_KWOTAWPLACONA", QStringLiteral("0"), one},
        {"PZ_KWOTADOZAPLATY", amount, each},
        {"PZ_KWOTAROZLICZONA", QStringLiteral("0"), one},
        {"PZ_KWOTADOROZLICZENIA", amount, each},
        {"PZ_SUMABRUTTO", amount, each},
        {"PZ_NUMERTXT", QStringLiteral("concat(p.PZ_NUMER, %1)").arg(Text(Suffix(merge))), each},
        {"PZ_NAZWISKO", QStringLiteral("s.U_NAZWISKO"), each},
        {"PZ_IMIE", QStringLiteral("s.U_IMIE"), each},
        {"PZ_ADR_ULICA", QStringLiteral("s.U_ADR_ULICA"), each},
        {"PZ_ADR_NRDOMU", QStringLiteral("s.U_ADR_NRDOMU"), each},
        {"PZ_ADR_NRLOKALU", QStringLiteral("s.U_ADR_NRLOKALU"), each},
        {"PZ_ADR_KOD", QStringLiteral("s.U_ADR_KOD"), each},
        {"PZ_ADR_MIEJSCOWOSC", QStringLiteral("s.U_ADR_MIEJSCOWOSC"), each},
    };
    RowComparison row;
    for (const auto& [name, value, kind] : expected) {
        if (!numberText && QLatin1String(name) == QLatin1String("PZ_NUMERTXT"))
            continue;
        const TargetColumn column = Column(columns, pz, QLatin1String(name));
        row.Add(column, QStringLiteral("p.") + column.name, value, kind);
    }
    return row;
}

// A document's number text: its number and the numbering's suffix. Part
// of the stored side's checksum as whether it holds (1 where it does),
// which the expected side's is.
QString NumberTextSame(const TargetColumns& columns, const QString& table, const QString& column, const QString& alias,
                       const QString& number, const MergedRows& merge)
{
    return SameAsStored(Column(columns, table, column), alias + column,
                        QStringLiteral("concat(%1%2, %3)").arg(alias, number, Text(Suffix(merge))));
}

// The requests' verdict from the figures of both sides: how many the
// balances call for, what the stored ones' numbers tell and whether the
// checksums agree.
QString RequestsVerdict(const MergedRows& merge, const Owners& owners, const TargetColumns& columns,
                        long long calledFor, NumberFigures figures, bool same)
{
    if (figures.count != calledFor)
        return CountDifference(figures.count, calledFor);
    // Whether a customer has two requests of one day is counted only where
    // the checksums differ: where they agree, the requests are those the
    // balances call for, at most one a day for each customer.
    if (!same)
        figures.perCustomer = Scalar(QStringLiteral("select count(distinct p.PZ_INDEXUSER, p.PZ_DATAWYSTAWIENIA) from ")
                                     + Target(QStringLiteral("Pz")) + QStringLiteral(" p where ")
                                     + owners.Of(QStringLiteral("p.PZ_INDEXUSER")));
    const QString numbers =
        CompareNumbers(figures, QStringLiteral("PZ_NUMER"), merge.latestRequestNumber,
                       QStringLiteral("klient ma więcej niż jedno wezwanie do zapłaty z jednego dnia"));
    if (!numbers.isEmpty() || figures.count == 0 || same)
        return numbers;

    const RowComparison row = RequestRow(merge, columns, OverdueRequest(DaysOf(merge.day)), true);
    return FirstDifference(QStringLiteral("PZ_INDEX"), QStringLiteral("p.PZ_INDEX"), row,
                           QStringLiteral(" from ") + Target(QStringLiteral("Pz"))
                               + QStringLiteral(" p left join Userdb s on s.U_INDEX = p.PZ_INDEXUSER - ")
                               + Num(merge.OffsetUser) + QStringLiteral(" where ")
                               + owners.Of(QStringLiteral("p.PZ_INDEXUSER")),
                           QStringLiteral("(s.U_INDEX is not null)"), QStringLiteral("p.PZ_INDEX"),
                           QStringLiteral("wezwanie %1 nie ma swojego klienta w bazie źródłowej"));
}

TableCheck RequestsCheck(const MergedRows& merge, const Owners& owners, const Catalogue& catalogue)
{
    const TargetColumns columns = catalogue.Target(QStringLiteral("Pz"));
    const QString numberText = NumberTextSame(columns, QStringLiteral("Pz"), QStringLiteral("PZ_NUMERTXT"),
                                              QStringLiteral("p."), QStringLiteral("PZ_NUMER"), merge);
    // Both sides summed up by their checksums, the stored one in the
    // statement that counts and reads the numbers: the customer, each
    // column, whether the number text holds.
    const RowComparison stored = RequestRow(merge, columns, OverdueRequest(DaysOf(merge.day)));
    const RowComparison expected = RequestRow(merge, columns, kOverdueArm);
    return {QStringLiteral("Pz"),
            QStringLiteral("select count(*) n, ")
                + ChecksumSum(PartsOf(expected, Side::Expected,
                                      {QStringLiteral("s.U_INDEX + ") + Num(merge.OffsetUser), QStringLiteral("1")}))
                + QStringLiteral(" h") + CalledForRequests(expected.ConstantParts()),
            QStringLiteral("select ") + NumberFiguresSql(QStringLiteral("p.PZ_NUMER")) + QStringLiteral(", ")
                + ChecksumSum(PartsOf(stored, Side::Stored, {QStringLiteral("p.PZ_INDEXUSER"), numberText}))
                + QStringLiteral(" h from ") + Target(QStringLiteral("Pz")) + QStringLiteral(" p where ")
                + owners.Of(QStringLiteral("p.PZ_INDEXUSER")),
            [merge, owners, columns](const QStringList& e, const QStringList& t) {
                return RequestsVerdict(merge, owners, columns, Figure(e, 0), ReadNumberFigures(t, 0),
                                       SameSum(e.value(1), t.value(5)));
            }};
}

// A request's position and what each of its columns should hold, `overdue`
// telling its request's kind.
RowComparison PositionRow(const TargetColumns& columns, const QString& overdue)
{
    const QString amount = RequestAmount(overdue);
    const std::tuple<const char*, QString, Expected> expected[] = {
        {"PZP_NAZWAUSLUGI", Text(kBilansOtwarcia), Expected::Constant},
        {"PZP_ILOSC", QStringLiteral("1"), Expected::Constant},
        {"PZP_JEDNMIARY", Text(QStringLiteral("szt.")), Expected::Constant},
        {"PZP_SYMBOL", Text(QStringLiteral("BO")), Expected::Constant},
        {"PZP_WARTOSCBRUTTO", amount, Expected::PerRow},
        {"PZP_CENABRUTTO", amount, Expected::PerRow},
    };
    RowComparison row;
    for (const auto& [name, value, kind] : expected) {
        const TargetColumn column = Column(columns, QStringLiteral("PzPozycje"), QLatin1String(name));
        row.Add(column, QStringLiteral("pp.") + column.name, value, kind);
    }
    return row;
}

// The first position that differs, or that has no request of a source
// customer.
QString PositionsRowByRow(const MergedRows& merge, const RowComparison& stored, const QString& ours)
{
    const QString joined = QStringLiteral(" from ") + Target(QStringLiteral("Pz")) + QStringLiteral(" p left join ")
                           + Target(QStringLiteral("PzPozycje")) + QStringLiteral(" pp on pp.PZP_INDEXPZ = p.PZ_INDEX");
    return FirstDifference(
        QStringLiteral("PZP_INDEX"), QStringLiteral("pp.PZP_INDEX"), stored,
        joined + QStringLiteral(" left join Userdb s on s.U_INDEX = p.PZ_INDEXUSER - ") + Num(merge.OffsetUser) + ours,
        QStringLiteral("(s.U_INDEX is not null and pp.PZP_INDEX is not null)"), QStringLiteral("pp.PZP_INDEX"),
        QStringLiteral("pozycja %1 nie należy do wezwania klienta z bazy źródłowej"));
}

TableCheck PositionsCheck(const MergedRows& merge, const Owners& owners, const Catalogue& catalogue)
{
    const TargetColumns columns = catalogue.Target(QStringLiteral("PzPozycje"));
    const BalanceDays days = DaysOf(merge.day);
    const TargetColumn issued =
        Column(catalogue.Target(QStringLiteral("Pz")), QStringLiteral("Pz"), QStringLiteral("PZ_DATAWYSTAWIENIA"));
    const QString ours = QStringLiteral(" where ") + owners.Of(QStringLiteral("p.PZ_INDEXUSER"));
    // The positions of the run's requests, found from each position by its
    // request's key: a scan of the positions, never of the requests for
    // each of them. Their checksums hold their request's customer and day.
    const RowComparison stored = PositionRow(columns, OverdueRequest(days));
    const RowComparison expected = PositionRow(columns, kOverdueArm);
    return {
        QStringLiteral("PzPozycje"),
        QStringLiteral("select ")
            + ChecksumSum(PartsOf(
                expected, Side::Expected,
                {QStringLiteral("s.U_INDEX + ") + Num(merge.OffsetUser),
                 ExpectedPart(issued, QStringLiteral("if(%1, %2, %3)").arg(kOverdueArm, days.yesterday, days.today))}))
            + CalledForRequests(expected.ConstantParts()),
        QStringLiteral("select (select count(*) from ") + Target(QStringLiteral("Pz")) + QStringLiteral(" p") + ours
            + QStringLiteral("), count(pp.PZP_INDEX), ")
            + ChecksumSum(
                PartsOf(stored, Side::Stored,
                        {QStringLiteral("p.PZ_INDEXUSER"), StoredPart(issued, QStringLiteral("p.PZ_DATAWYSTAWIENIA"))}))
            + QStringLiteral(" from ") + Target(QStringLiteral("PzPozycje")) + QStringLiteral(" pp join ")
            + Target(QStringLiteral("Pz")) + QStringLiteral(" p on p.PZ_INDEX = pp.PZP_INDEXPZ") + ours,
        [merge, stored, ours](const QStringList& e, const QStringList& t) {
            // As many positions as the run's requests.
            return CountsThenSums(Figure(t, 1), Figure(t, 0), SameSum(e.value(0), t.value(2)),
                                  [&] { return PositionsRowByRow(merge, stored, ours); });
        }};
}

// A payment and what each of its columns should hold.
RowComparison PaymentRow(const MergedRows& merge, const TargetColumns& columns)
{
    const BalanceDays days = DaysOf(merge.day);
    const QString credit = QStringLiteral("if(coalesce(s.U_SALDOZALEGLE, 0) = 0 and s.U_SALDO > 0, s.U_SALDO, null)");
    const std::tuple<const char*, QString, Expected> expected[] = {
        {"O_DATAWPLATY", days.today, Expected::Constant},
        {"O_DATADODANIA", days.today, Expected::Constant},
        {"O_UWAGI", Text(kBilansOtwarcia), Expected::Constant},
        {"O_OPERATORID", QStringLiteral("0"), Expected::Constant},
        {"O_FORMAPLATNOSCI", Text(kPrzelew), Expected::Constant},
        {"O_KWOTA", credit, Expected::PerRow},
        {"O_KWOTADOROZLICZENIA", credit, Expected::PerRow},
    };
    RowComparison row;
    for (const auto& [name, value, kind] : expected) {
        const TargetColumn column = Column(columns, QStringLiteral("Oplaty"), QLatin1String(name));
        row.Add(column, QStringLiteral("o.") + column.name, value, kind);
    }
    return row;
}

// The payments' verdict from the figures of both sides.
QString PaymentsVerdict(const MergedRows& merge, const Owners& owners, const TargetColumns& columns,
                        const RowComparison& row, long long expected, const NumberFigures& figures, bool same)
{
    if (figures.count != expected)
        return CountDifference(figures.count, expected);
    const QString numbers = CompareNumbers(figures, QStringLiteral("O_NUMER"), merge.latestPaymentNumber,
                                           QStringLiteral("klient ma więcej niż jedną wpłatę bilansu otwarcia"));
    if (!numbers.isEmpty() || figures.count == 0 || same)
        return numbers;

    RowComparison rows = row;
    const TargetColumn text = Column(columns, QStringLiteral("Oplaty"), QStringLiteral("O_NUMERTXT"));
    rows.Add(text, QStringLiteral("o.") + text.name, QStringLiteral("concat(o.O_NUMER, %1)").arg(Text(Suffix(merge))));
    return FirstDifference(QStringLiteral("O_INDEX"), QStringLiteral("o.O_INDEX"), rows,
                           QStringLiteral(" from ") + Target(QStringLiteral("Oplaty"))
                               + QStringLiteral(" o left join Userdb s on s.U_INDEX = o.O_INDEXUSER - ")
                               + Num(merge.OffsetUser) + QStringLiteral(" where ")
                               + owners.Of(QStringLiteral("o.O_INDEXUSER")),
                           QStringLiteral("(s.U_INDEX is not null)"), QStringLiteral("o.O_INDEX"),
                           QStringLiteral("wpłata %1 nie ma swojego klienta w bazie źródłowej"));
}

TableCheck PaymentsCheck(const MergedRows& merge, const Owners& owners, const Catalogue& catalogue)
{
    const TargetColumns columns = catalogue.Target(QStringLiteral("Oplaty"));
    const RowComparison row = PaymentRow(merge, columns);
    const QString numberText = NumberTextSame(columns, QStringLiteral("Oplaty"), QStringLiteral("O_NUMERTXT"),
                                              QStringLiteral("o."), QStringLiteral("O_NUMER"), merge);
    return {QStringLiteral("Oplaty"),
            QStringLiteral("select count(*) n, ")
                + ChecksumSum(PartsOf(row, Side::Expected,
                                      {QStringLiteral("s.U_INDEX + ") + Num(merge.OffsetUser), QStringLiteral("1")}))
                + QStringLiteral(" h from ") + row.ConstantParts()
                + QStringLiteral(", Userdb s where coalesce(s.U_SALDOZALEGLE, 0) = 0 and s.U_SALDO > 0"),
            QStringLiteral("select ") + NumberFiguresSql(QStringLiteral("o.O_NUMER"), QStringLiteral("o.O_INDEXUSER"))
                + QStringLiteral(", ")
                + ChecksumSum(PartsOf(row, Side::Stored, {QStringLiteral("o.O_INDEXUSER"), numberText}))
                + QStringLiteral(" h from ") + Target(QStringLiteral("Oplaty")) + QStringLiteral(" o where ")
                + owners.Of(QStringLiteral("o.O_INDEXUSER")),
            [merge, owners, columns, row](const QStringList& e, const QStringList& t) {
                return PaymentsVerdict(merge, owners, columns, row, Figure(e, 0), ReadNumberFigures(t, 0),
                                       SameSum(e.value(1), t.value(5)));
            }};
}

// A transferred contract and what each of its columns but the key should
// hold, from the source's contract `s`.
RowComparison ContractRow(const MergedRows& merge, const Catalogue& catalogue)
{
    const TargetColumns columns = catalogue.Target(QStringLiteral("Umowy"));
    RowComparison row;
    for (const QString& column : catalogue.Source(QStringLiteral("Umowy"))) {
        const QString upper = column.toUpper();
        if (upper == QLatin1String("UM_INDEX"))
            continue;  // a new key, below the target's lowest
        const QString s = QStringLiteral("s.") + QuoteIdentifier(column);
        QString value = s;
        Expected kind = Expected::PerRow;
        if (upper == QLatin1String("UM_INDEXUSER"))
            value = s + QStringLiteral(" + ") + Num(merge.OffsetUser);
        else if (upper == QLatin1String("UM_OPIS"))
            value = Text(kOpisUmowy), kind = Expected::Constant;
        else if (upper == QLatin1String("UM_NUMERTXT"))
            value = QStringLiteral("concat(%1, %2)").arg(s, Text(kDopisekUmowy));
        else if (upper == QLatin1String("UM_NUMER"))
            value = s + QStringLiteral(" + ") + Num(kContractNumberShift);
        else if (upper == QLatin1String("UM_INDEXSZABLON"))
            value = QStringLiteral("0"), kind = Expected::Constant;
        const TargetColumn target = Column(columns, QStringLiteral("Umowy"), column);
        row.Add(target, QStringLiteral("t.") + QuoteIdentifier(target.name), value, kind);
    }
    return row;
}

// One customer's contracts ordered as "which is the latest": those with a
// date after those without, then by date, then by key. As text, so that the
// greatest is the latest: whether it has a date, the date, and the key
// raised by 2^63 (negative keys first) in 20 digits, as a decimal: no
// cast of a negative key to an unsigned one, which the server would warn
// of.
const QString kContractRank = QStringLiteral(
    "concat(UM_DATAZAWARCIA is not null, ifnull(UM_DATAZAWARCIA, ''), lpad(cast(UM_INDEX as decimal(20, 0)) + "
    "9223372036854775808, 20, '0'))");

// Each source customer's latest contract.
QString LatestContracts()
{
    // Each owner's greatest rank, then the contract of its key: a grouping
    // and a look-up by key, never an owner's contracts against each other.
    // The owners are grouped first and only then looked for among the
    // customers: one look-up per owner rather than per contract. The
    // grouped owner compared as "+ 0": the server must not group again for
    // each contract it reads (a lateral derived table).
    return QStringLiteral(
               "(select UM_INDEXUSER o, max(%1) r from Umowy group by UM_INDEXUSER) l join Umowy s on s.UM_INDEX = "
               "cast(cast(right(l.r, 20) as decimal(20, 0)) - 9223372036854775808 as signed) and s.UM_INDEXUSER = "
               "l.o + 0 where l.o in (select U_INDEX from Userdb)")
        .arg(kContractRank);
}

// One contract per customer that had one: its latest (by date concluded,
// then by key), marked as transferred.
// The first transferred contract that differs from its source contract,
// or that has none.
QString ContractsRowByRow(const MergedRows& merge, const RowComparison& row, const QString& ours)
{
    return FirstDifference(
        QStringLiteral("UM_INDEX"), QStringLiteral("t.UM_INDEX"), row,
        QStringLiteral(" from ")
            + Target(QStringLiteral("Umowy"))
            // Each source customer's latest contract: the one no other of
            // theirs comes after.
            + QStringLiteral(
                " t left join (select s.* from Umowy s left join Umowy l on l.UM_INDEXUSER = s.UM_INDEXUSER and "
                "(l.UM_DATAZAWARCIA > s.UM_DATAZAWARCIA or (s.UM_DATAZAWARCIA is null and l.UM_DATAZAWARCIA is not "
                "null) or (l.UM_DATAZAWARCIA <=> s.UM_DATAZAWARCIA and l.UM_INDEX > s.UM_INDEX)) where l.UM_INDEX is "
                "null) s on s.UM_INDEXUSER = t.UM_INDEXUSER - ")
            + Num(merge.OffsetUser) + ours,
        QStringLiteral("(s.UM_INDEXUSER is not null)"), QStringLiteral("t.UM_INDEX desc"),
        QStringLiteral("umowa %1 nie ma swojej umowy w bazie źródłowej"));
}

TableCheck ContractsCheck(const MergedRows& merge, const Owners& owners, const Catalogue& catalogue)
{
    const RowComparison row = ContractRow(merge, catalogue);
    const QString ours = QStringLiteral(" where ") + owners.Of(QStringLiteral("t.UM_INDEXUSER"));
    // The latest contracts counted and summed up in the one reading of
    // them: each customer that has contracts has one latest.
    return {QStringLiteral("Umowy"),
            QStringLiteral("select count(*) n, ") + ChecksumSum(row.ExpectedParts()) + QStringLiteral(" h from ")
                + row.ConstantParts() + QStringLiteral(", ") + LatestContracts(),
            QStringLiteral("select count(*) n, count(distinct t.UM_INDEXUSER) o, ") + ChecksumSum(row.StoredParts())
                + QStringLiteral(" h from ") + Target(QStringLiteral("Umowy")) + QStringLiteral(" t") + ours,
            [merge, row, ours](const QStringList& e, const QStringList& t) {
                const long long actual = Figure(t, 0);
                // As many as called for, but one customer twice.
                if (actual == Figure(e, 0) && Figure(t, 1) != actual)
                    return QStringLiteral("klient ma więcej niż jedną przeniesioną umowę");
                return CountsThenSums(actual, Figure(e, 0), SameSum(e.value(1), t.value(2)),
                                      [&] { return ContractsRowByRow(merge, row, ours); });
            }};
}

// The highest customer key the source refers to: its customers and the
// owners of the rows copied with them.
long long SourceHighestReference()
{
    QString sql = QStringLiteral("select max(k) from (select max(U_INDEX) k from Userdb");
    for (const WrittenTable& table : kWrittenTables)
        if (OwnedByCustomer(table) && table.written != Written::Added)
            sql += QStringLiteral(" union all select max(") + QLatin1String(table.owner) + QStringLiteral(") from ")
                   + QLatin1String(table.name);
    return Scalar(sql + QStringLiteral(") m"));
}

// Every written table's check, in the order the run writes them.
std::vector<TableCheck> TableChecks(const MergedRows& merge)
{
    const Owners owners{merge.OffsetUser, merge.highestCustomer};
    const Catalogue catalogue = ReadCatalogue();
    const QString numberShift = CustomerNumberShift(merge);
    std::vector<TableCheck> checks;
    for (const WrittenTable& table : kWrittenTables) {
        const QString name = QLatin1String(table.name);
        if (name == QLatin1String("Grupy")) {
            checks.push_back({name, QString(),
                              QStringLiteral("select count(*) from ") + Target(name)
                                  + QStringLiteral(" where GR_INDEX = ") + Num(merge.group),
                              [group = merge.group](const QStringList&, const QStringList& t) {
                                  return Figure(t, 0) == 1
                                             ? QString()
                                             : QStringLiteral("brak grupy łączenia GR_INDEX = %1").arg(group);
                              }});
        } else if (table.written == Written::CopiedWhole) {
            checks.push_back(CopiedWholeCheck(table, merge, owners, catalogue, numberShift));
        } else if (name == QLatin1String("Pz")) {
            checks.push_back(RequestsCheck(merge, owners, catalogue));
        } else if (name == QLatin1String("PzPozycje")) {
            checks.push_back(PositionsCheck(merge, owners, catalogue));
        } else if (name == QLatin1String("Oplaty")) {
            checks.push_back(PaymentsCheck(merge, owners, catalogue));
        } else if (name == QLatin1String("Umowy")) {
            checks.push_back(ContractsCheck(merge, owners, catalogue));
        }
    }
    return checks;
}

QStringList FirstRow(const QString& sql)
{
    QueryPtr q = OpenQuery(sql);
    return FirstRowOf(*q);
}

// The expected sides of `checks`, in order, one for each check that has
// one: read on a session of their own while the run's own session reads
// the stored sides (`stored`, filled in order), and read by the run's
// session after all when that other session could not read them.
std::vector<QStringList> ReadBothSides(const std::vector<TableCheck>& checks, std::vector<QStringList>& stored,
                                       const std::function<void()>& between)
{
    QStringList reads;
    for (const TableCheck& check : checks)
        if (!check.expectedRead.isEmpty())
            reads << check.expectedRead;
    ConcurrentReads aside(Database->Params(), reads);
    for (const TableCheck& check : checks) {
        stored.push_back(FirstRow(check.storedRead));
        if (between)
            between();
    }
    if (std::optional<std::vector<QStringList>> expected = aside.Results(between))
        return *expected;
    std::vector<QStringList> expected;
    for (const QString& read : reads)
        expected.push_back(FirstRow(read));
    return expected;
}

}  // namespace

std::vector<TableVerdict> CompareMergedRows(const MergedRows& merge, const std::function<void()>& between)
{
    std::vector<TableVerdict> verdicts;
    for (const TableCheck& check : TableChecks(merge)) {
        const QStringList expected = check.expectedRead.isEmpty() ? QStringList() : FirstRow(check.expectedRead);
        const QStringList stored = FirstRow(check.storedRead);
        verdicts.push_back({check.table, check.verdict(expected, stored)});
        if (between)
            between();
    }
    return verdicts;
}

QStringList TriggersOf(const QString& table)
{
    QueryPtr q = OpenQuery(QStringLiteral("select TRIGGER_NAME from information_schema.TRIGGERS where "
                                          "EVENT_OBJECT_SCHEMA = :p1 and EVENT_OBJECT_TABLE = :p2 order by "
                                          "TRIGGER_NAME"),
                           {BazaDocelowa, table});
    QStringList names;
    for (q->First(); !q->Eof(); q->Next())
        names << q->Fields(0).AsString();
    return names;
}

void CheckWrittenRows(const RunState& state, const QDate& today, long long latestRequestNumber,
                      long long latestPaymentNumber, const std::function<void()>& between)
{
    MergedRows merge;
    merge.OffsetUser = state.OffsetUser;
    merge.highestCustomer = static_cast<long long>(state.OffsetUser) + SourceHighestReference();
    merge.group = state.OffsetGrupy;
    merge.day = today;
    merge.monthly = state.NumeracjaMiesieczna;
    merge.latestRequestNumber = latestRequestNumber;
    merge.latestPaymentNumber = latestPaymentNumber;
    // The expected sides are read on a session of their own, which sees the
    // source as the run copied it: the run's copying reads hold the copied
    // rows locked until it ends. A source changed otherwise during the run
    // shows as a difference.
    const std::vector<TableCheck> checks = TableChecks(merge);
    std::vector<QStringList> stored;
    const std::vector<QStringList> expected = ReadBothSides(checks, stored, between);
    std::size_t nextExpected = 0;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const TableCheck& check = checks[i];
        const QStringList none;
        const QStringList& e = check.expectedRead.isEmpty() ? none : expected.at(nextExpected++);
        const TableVerdict verdict{check.table, check.verdict(e, stored[i])};
        if (verdict.difference.isEmpty())
            continue;
        QString text = QStringLiteral(
                           "Sprawdzenie przed zatwierdzeniem: to, co zapisano w tabeli %1 bazy docelowej, różni się "
                           "od tego, czego wymaga baza źródłowa: %2.")
                           .arg(verdict.table, verdict.difference);
        const QStringList triggers = TriggersOf(verdict.table);
        if (!triggers.isEmpty())
            text +=
                QStringLiteral(" Tabela %1 bazy docelowej ma wyzwalacze, które mogły zmienić zapisywane wartości: %2.")
                    .arg(verdict.table, triggers.join(QStringLiteral(", ")));
        text += QStringLiteral(" Transakcja wycofana, dane nie zostały zapisane.");
        throw Exception(text);
    }
}

MergedRows MergedRowsOfGroup(const QString& group)
{
    bool byKey = false;
    const int key = group.toInt(&byKey);
    QueryPtr q =
        OpenQuery(QStringLiteral("select GR_INDEX, GR_NAZWA from ") + Target(QStringLiteral("Grupy"))
                      + (byKey ? QStringLiteral(" where GR_INDEX = :p1") : QStringLiteral(" where GR_NAZWA = :p1"))
                      + QStringLiteral(" order by GR_INDEX"),
                  {byKey ? TVarRec(key) : TVarRec(group)});
    if (q->IsEmpty())
        throw Exception(QStringLiteral("Baza docelowa nie ma grupy łączenia %1.").arg(group));
    MergedRows merge;
    merge.group = q->Fields(0).AsInteger();
    const QString name = q->Fields(1).AsString();
    merge.groupName = name;
    q.reset();
    // The name tells the day of the run: "#FUZJA" and year-month-day.
    merge.day = QDate::fromString(name.mid(6, 10), QStringLiteral("yyyy-MM-dd"));
    if (!name.startsWith(QLatin1String("#FUZJA")) || !merge.day.isValid())
        throw Exception(QStringLiteral("Grupa %1 (%2) nie jest grupą łączenia HARVOLN: jej nazwa nie zawiera daty "
                                       "łączenia.")
                            .arg(merge.group)
                            .arg(name));
    QueryPtr first = OpenQuery(QStringLiteral("select (select min(U_INDEX) from ") + Target(QStringLiteral("Userdb"))
                               + QStringLiteral(" where U_GRUPA10 = ") + Num(merge.group)
                               + QStringLiteral(") - (select min(U_INDEX) from Userdb)"));
    if (first->Fields(0).IsNull())
        throw Exception(
            QStringLiteral("Grupa łączenia %1 (%2) nie ma klientów w bazie docelowej albo baza źródłowa nie "
                           "ma klientów.")
                .arg(merge.group)
                .arg(name));
    merge.OffsetUser = first->Fields(0).AsInteger();
    first.reset();
    merge.highestCustomer = merge.OffsetUser + SourceHighestReference();
    QueryPtr ini = OpenQuery(QStringLiteral("select I_VALUE from ") + Target(QStringLiteral("INI"))
                                 + QStringLiteral(" where I_OPERATOR=0 and I_IDENT like :p1"),
                             {QStringLiteral("NumeracjaMiesieczna")});
    merge.monthly =
        !ini->IsEmpty() && !ini->Fields(0).IsNull() && ini->Fields(0).AsString().trimmed() == QLatin1String("1");
    return merge;
}

}  // namespace harvoln
