#include "merge/checks/WrittenRows.h"

#include "dataaccess/Exceptions.h"
#include "merge/RunValues.h"
#include "merge/WrittenTables.h"
#include "merge/checks/StoredValues.h"
#include "merge/stages/StatementWriter.h"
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

// A table copied whole: every source row under its shifted key, each
// column as the target stores the source's value.
QString CompareCopiedWhole(const WrittenTable& table, const MergedRows& merge, const Owners& owners)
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

    const TargetColumns columns = ReadTargetColumns(name);
    RowComparison row;
    for (const QString& column : ReadSourceColumns(name)) {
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

// The new documents of one kind follow each other from the number after
// the target's latest, each number once.
QString CompareNumbers(const QString& table, const QString& number, const QString& owner, const Owners& owners,
                       long long latest, const QString& onePerCustomer, const QString& twice)
{
    QueryPtr q =
        OpenQuery(QStringLiteral("select count(*), count(distinct ") + number + QStringLiteral("), min(") + number
                  + QStringLiteral("), max(") + number + QStringLiteral("), count(distinct ") + onePerCustomer
                  + QStringLiteral(") from ") + Target(table) + QStringLiteral(" where ") + owners.Of(owner));
    const long long count = q->Fields(0).AsString().toLongLong();
    if (count == 0)
        return QString();
    const long long distinct = q->Fields(1).AsString().toLongLong();
    const long long first = q->Fields(2).AsString().toLongLong();
    const long long last = q->Fields(3).AsString().toLongLong();
    if (q->Fields(4).AsString().toLongLong() != count)
        return twice;
    if (distinct != count || last - first + 1 != count || q->Fields(2).IsNull())
        return QStringLiteral(
                   "numery %1 od %2 do %3: %4 dokumentów, %5 różnych numerów; powinny być kolejne, bez luk "
                   "i powtórzeń")
            .arg(number)
            .arg(first)
            .arg(last)
            .arg(count)
            .arg(distinct);
    if (latest >= 0 && first != latest + 1)
        return QStringLiteral("numery %1 zaczynają się od %2, a powinny od %3 (po ostatnim numerze bazy docelowej)")
            .arg(number)
            .arg(first)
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

QString CompareRequests(const MergedRows& merge, const Owners& owners)
{
    const long long expected =
        Scalar(QStringLiteral("select coalesce(sum(U_SALDOZALEGLE > 0), 0) + coalesce(sum(U_SALDO < 0 and -U_SALDO > "
                              "coalesce(U_SALDOZALEGLE, 0)), 0) from Userdb"));
    const long long actual = Scalar(QStringLiteral("select count(*) from ") + Target(QStringLiteral("Pz"))
                                    + QStringLiteral(" where ") + owners.Of(QStringLiteral("PZ_INDEXUSER")));
    if (actual != expected)
        return CountDifference(actual, expected);
    const QString numbers =
        CompareNumbers(QStringLiteral("Pz"), QStringLiteral("PZ_NUMER"), QStringLiteral("PZ_INDEXUSER"), owners,
                       merge.latestRequestNumber, QStringLiteral("PZ_INDEXUSER, PZ_DATAWYSTAWIENIA"),
                       QStringLiteral("klient ma więcej niż jedno wezwanie do zapłaty z jednego dnia"));
    if (!numbers.isEmpty() || actual == 0)
        return numbers;

    const BalanceDays days = DaysOf(merge.day);
    const QString overdue = OverdueRequest(days);
    const QString amount = RequestAmount(overdue);
    const TargetColumns columns = ReadTargetColumns(QStringLiteral("Pz"));
    const QString pz = QStringLiteral("Pz");
    const std::pair<const char*, QString> expected_[] = {
        {"PZ_DATAWYSTAWIENIA", QStringLiteral("if(%1, %2, %3)").arg(overdue, days.yesterday, days.today)},
        {"PZ_DATAPLATNOSCI", QStringLiteral("if(%1, %2, %3)").arg(overdue, days.yesterday, days.due)},
        {"PZ_UWAGI", Text(kBilansOtwarcia)},
        {"PZ_OPERATORID", QStringLiteral("0")},
        {"PZ_FORMAPLATNOSCI", Text(kPrzelew)},
        {"PZ_KWOTAWPLACONA", QStringLiteral("0")},
        {"PZ_KWOTADOZAPLATY", amount},
        {"PZ_KWOTAROZLICZONA", QStringLiteral("0")},
        {"PZ_KWOTADOROZLICZENIA", amount},
        {"PZ_SUMABRUTTO", amount},
        {"PZ_NUMERTXT", QStringLiteral("concat(p.PZ_NUMER, %1)").arg(Text(Suffix(merge)))},
        {"PZ_NAZWISKO", QStringLiteral("s.U_NAZWISKO")},
        {"PZ_IMIE", QStringLiteral("s.U_IMIE")},
        {"PZ_ADR_ULICA", QStringLiteral("s.U_ADR_ULICA")},
        {"PZ_ADR_NRDOMU", QStringLiteral("s.U_ADR_NRDOMU")},
        {"PZ_ADR_NRLOKALU", QStringLiteral("s.U_ADR_NRLOKALU")},
        {"PZ_ADR_KOD", QStringLiteral("s.U_ADR_KOD")},
        {"PZ_ADR_MIEJSCOWOSC", QStringLiteral("s.U_ADR_MIEJSCOWOSC")},
    };
    RowComparison row;
    for (const auto& [name, value] : expected_) {
        const TargetColumn column = Column(columns, pz, QLatin1String(name));
        row.Add(column, QStringLiteral("p.") + column.name, value);
    }
    return FirstDifference(
        QStringLiteral("PZ_INDEX"), QStringLiteral("p.PZ_INDEX"), row,
        QStringLiteral(" from ") + Target(pz) + QStringLiteral(" p left join Userdb s on s.U_INDEX = p.PZ_INDEXUSER - ")
            + Num(merge.OffsetUser) + QStringLiteral(" where ") + owners.Of(QStringLiteral("p.PZ_INDEXUSER")),
        QStringLiteral("(s.U_INDEX is not null)"), QStringLiteral("p.PZ_INDEX"),
        QStringLiteral("wezwanie %1 nie ma swojego klienta w bazie źródłowej"));
}

QString CompareRequestPositions(const MergedRows& merge, const Owners& owners)
{
    const QString joined = QStringLiteral(" from ") + Target(QStringLiteral("Pz")) + QStringLiteral(" p left join ")
                           + Target(QStringLiteral("PzPozycje")) + QStringLiteral(" pp on pp.PZP_INDEXPZ = p.PZ_INDEX");
    const QString ours = QStringLiteral(" where ") + owners.Of(QStringLiteral("p.PZ_INDEXUSER"));
    QueryPtr counts =
        OpenQuery(QStringLiteral("select count(distinct p.PZ_INDEX), count(pp.PZP_INDEX)") + joined + ours);
    const long long requests = counts->Fields(0).AsString().toLongLong();
    const long long actual = counts->Fields(1).AsString().toLongLong();
    counts.reset();
    if (actual != requests)
        return CountDifference(actual, requests);
    if (actual == 0)
        return QString();

    const QString overdue = OverdueRequest(DaysOf(merge.day));
    const QString amount = RequestAmount(overdue);
    const TargetColumns columns = ReadTargetColumns(QStringLiteral("PzPozycje"));
    const std::pair<const char*, QString> expected[] = {
        {"PZP_NAZWAUSLUGI", Text(kBilansOtwarcia)},
        {"PZP_ILOSC", QStringLiteral("1")},
        {"PZP_JEDNMIARY", Text(QStringLiteral("szt."))},
        {"PZP_SYMBOL", Text(QStringLiteral("BO"))},
        {"PZP_WARTOSCBRUTTO", amount},
        {"PZP_CENABRUTTO", amount},
    };
    RowComparison row;
    for (const auto& [name, value] : expected) {
        const TargetColumn column = Column(columns, QStringLiteral("PzPozycje"), QLatin1String(name));
        row.Add(column, QStringLiteral("pp.") + column.name, value);
    }
    return FirstDifference(
        QStringLiteral("PZP_INDEX"), QStringLiteral("pp.PZP_INDEX"), row,
        joined + QStringLiteral(" left join Userdb s on s.U_INDEX = p.PZ_INDEXUSER - ") + Num(merge.OffsetUser) + ours,
        QStringLiteral("(s.U_INDEX is not null and pp.PZP_INDEX is not null)"), QStringLiteral("pp.PZP_INDEX"),
        QStringLiteral("pozycja %1 nie należy do wezwania klienta z bazy źródłowej"));
}

QString ComparePayments(const MergedRows& merge, const Owners& owners)
{
    const long long expected =
        Scalar(QStringLiteral("select coalesce(sum(coalesce(U_SALDOZALEGLE, 0) = 0 and U_SALDO > 0), 0) from Userdb"));
    const long long actual = Scalar(QStringLiteral("select count(*) from ") + Target(QStringLiteral("Oplaty"))
                                    + QStringLiteral(" where ") + owners.Of(QStringLiteral("O_INDEXUSER")));
    if (actual != expected)
        return CountDifference(actual, expected);
    const QString numbers =
        CompareNumbers(QStringLiteral("Oplaty"), QStringLiteral("O_NUMER"), QStringLiteral("O_INDEXUSER"), owners,
                       merge.latestPaymentNumber, QStringLiteral("O_INDEXUSER"),
                       QStringLiteral("klient ma więcej niż jedną wpłatę bilansu otwarcia"));
    if (!numbers.isEmpty() || actual == 0)
        return numbers;

    const BalanceDays days = DaysOf(merge.day);
    const QString credit = QStringLiteral("if(coalesce(s.U_SALDOZALEGLE, 0) = 0 and s.U_SALDO > 0, s.U_SALDO, null)");
    const TargetColumns columns = ReadTargetColumns(QStringLiteral("Oplaty"));
    const std::pair<const char*, QString> expected_[] = {
        {"O_DATAWPLATY", days.today},
        {"O_DATADODANIA", days.today},
        {"O_UWAGI", Text(kBilansOtwarcia)},
        {"O_OPERATORID", QStringLiteral("0")},
        {"O_FORMAPLATNOSCI", Text(kPrzelew)},
        {"O_KWOTA", credit},
        {"O_KWOTADOROZLICZENIA", credit},
        {"O_NUMERTXT", QStringLiteral("concat(o.O_NUMER, %1)").arg(Text(Suffix(merge)))},
    };
    RowComparison row;
    for (const auto& [name, value] : expected_) {
        const TargetColumn column = Column(columns, QStringLiteral("Oplaty"), QLatin1String(name));
        row.Add(column, QStringLiteral("o.") + column.name, value);
    }
    return FirstDifference(QStringLiteral("O_INDEX"), QStringLiteral("o.O_INDEX"), row,
                           QStringLiteral(" from ") + Target(QStringLiteral("Oplaty"))
                               + QStringLiteral(" o left join Userdb s on s.U_INDEX = o.O_INDEXUSER - ")
                               + Num(merge.OffsetUser) + QStringLiteral(" where ")
                               + owners.Of(QStringLiteral("o.O_INDEXUSER")),
                           QStringLiteral("(s.U_INDEX is not null)"), QStringLiteral("o.O_INDEX"),
                           QStringLiteral("wpłata %1 nie ma swojego klienta w bazie źródłowej"));
}

// One contract per customer that had one: its latest (by date concluded,
// then by key), marked as transferred.
QString CompareContracts(const MergedRows& merge, const Owners& owners)
{
    const long long expected = Scalar(QStringLiteral(
        "select count(distinct UM_INDEXUSER) from Umowy where UM_INDEXUSER in (select U_INDEX from Userdb)"));
    const QString ours = QStringLiteral(" where ") + owners.Of(QStringLiteral("t.UM_INDEXUSER"));
    QueryPtr counts = OpenQuery(QStringLiteral("select count(*), count(distinct t.UM_INDEXUSER) from ")
                                + Target(QStringLiteral("Umowy")) + QStringLiteral(" t") + ours);
    const long long actual = counts->Fields(0).AsString().toLongLong();
    if (actual != expected)
        return CountDifference(actual, expected);
    if (counts->Fields(1).AsString().toLongLong() != actual)
        return QStringLiteral("klient ma więcej niż jedną przeniesioną umowę");
    if (actual == 0)
        return QString();

    const TargetColumns columns = ReadTargetColumns(QStringLiteral("Umowy"));
    RowComparison row;
    for (const QString& column : ReadSourceColumns(QStringLiteral("Umowy"))) {
        const QString upper = column.toUpper();
        if (upper == QLatin1String("UM_INDEX"))
            continue;  // a new key, below the target's lowest
        const QString s = QStringLiteral("s.") + QuoteIdentifier(column);
        QString value = s;
        if (upper == QLatin1String("UM_INDEXUSER"))
            value = s + QStringLiteral(" + ") + Num(merge.OffsetUser);
        else if (upper == QLatin1String("UM_OPIS"))
            value = Text(kOpisUmowy);
        else if (upper == QLatin1String("UM_NUMERTXT"))
            value = QStringLiteral("concat(%1, %2)").arg(s, Text(kDopisekUmowy));
        else if (upper == QLatin1String("UM_NUMER"))
            value = s + QStringLiteral(" + ") + Num(kContractNumberShift);
        else if (upper == QLatin1String("UM_INDEXSZABLON"))
            value = QStringLiteral("0");
        const TargetColumn target = Column(columns, QStringLiteral("Umowy"), column);
        row.Add(target, QStringLiteral("t.") + QuoteIdentifier(target.name), value);
    }
    return FirstDifference(
        QStringLiteral("UM_INDEX"), QStringLiteral("t.UM_INDEX"), row,
        QStringLiteral(" from ")
            + Target(QStringLiteral("Umowy"))
            // Each source customer's latest contract: the one no other of
            // theirs comes after, found by a join rather than a subquery
            // run again for every row.
            + QStringLiteral(
                " t left join (select s.* from Umowy s left join Umowy l on l.UM_INDEXUSER = s.UM_INDEXUSER and "
                "(l.UM_DATAZAWARCIA > s.UM_DATAZAWARCIA or (s.UM_DATAZAWARCIA is null and l.UM_DATAZAWARCIA is not "
                "null) or (l.UM_DATAZAWARCIA <=> s.UM_DATAZAWARCIA and l.UM_INDEX > s.UM_INDEX)) where l.UM_INDEX is "
                "null) s on s.UM_INDEXUSER = t.UM_INDEXUSER - ")
            + Num(merge.OffsetUser) + ours,
        QStringLiteral("(s.UM_INDEXUSER is not null)"), QStringLiteral("t.UM_INDEX desc"),
        QStringLiteral("umowa %1 nie ma swojej umowy w bazie źródłowej"));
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

}  // namespace

std::vector<TableVerdict> CompareMergedRows(const MergedRows& merge, const std::function<void()>& between)
{
    const Owners owners{merge.OffsetUser, merge.highestCustomer};
    std::vector<TableVerdict> verdicts;
    for (const WrittenTable& table : kWrittenTables) {
        const QString name = QLatin1String(table.name);
        QString difference;
        if (name == QLatin1String("Grupy")) {
            const long long groups = Scalar(QStringLiteral("select count(*) from ") + Target(name)
                                            + QStringLiteral(" where GR_INDEX = ") + Num(merge.group));
            if (groups != 1)
                difference = QStringLiteral("brak grupy łączenia GR_INDEX = %1").arg(merge.group);
        } else if (table.written == Written::CopiedWhole) {
            difference = CompareCopiedWhole(table, merge, owners);
        } else if (name == QLatin1String("Pz")) {
            difference = CompareRequests(merge, owners);
        } else if (name == QLatin1String("PzPozycje")) {
            difference = CompareRequestPositions(merge, owners);
        } else if (name == QLatin1String("Oplaty")) {
            difference = ComparePayments(merge, owners);
        } else if (name == QLatin1String("Umowy")) {
            difference = CompareContracts(merge, owners);
        }
        verdicts.push_back({name, difference});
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
    for (const TableVerdict& verdict : CompareMergedRows(merge, between)) {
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
