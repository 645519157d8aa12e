// The set-based engine against the per-customer reference: each merges its
// own twin of a generated source and target, and both must commit with the
// same log, leave the same target row for row and leave the source as it was.
#include "MergeFixture.h"

#include "ReferenceMerge.h"
#include "billing/DatabaseCompare.h"
#include "billing/Generator.h"
#include "merge/MergeRun.h"
#include "merge/RunValues.h"
#include "support/ProgramTexts.h"

#include <functional>
#include <utility>
#include <optional>
#include <ostream>

namespace harvoln::mergetest {
namespace {

using billing::GeneratorOptions;
using billing::RawDb;
using namespace test::texts;

// The set-based engine's batch in these cases: smaller than the run's own, so
// that a few thousand customers cross several batch boundaries.
constexpr int kDifferentialBatchCustomers = 1000;

// A source and a target; one name twice when the source is the target.
struct Pair {
    std::string source;
    std::string target;

    bool OneDatabase() const { return source == target; }
    std::vector<std::string> Databases() const
    {
        return OneDatabase() ? std::vector<std::string>{source} : std::vector<std::string>{source, target};
    }
};

// `database`.table
std::string In(const std::string& database, const std::string& table)
{
    return RawDb::QuoteName(database) + "." + table;
}

struct DiffCase {
    const char* name;
    std::optional<GeneratorOptions> source = std::nullopt;  // no rows at all
    std::optional<GeneratorOptions> target = std::nullopt;  // ignored when oneDatabase
    bool oneDatabase = false;                               // the source merged into itself (refused)
    const char* sourceCharset = "utf8mb4";
    const char* targetCharset = "utf8mb4";
    // Changes to the generated rows, made alike on both pairs.
    std::function<void(RawDb&, const Pair&)> prepare = nullptr;
    // Over the reference pair after the runs ({S}, {T}: the databases):
    // 1 when the case holds what it is named for.
    const char* witness = nullptr;
    // The longest statement the set-based engine may send (0: the server's
    // limit).
    int maxStatementBytes = 0;
    // A server variable set globally for the set-based engine's run, e.g.
    // {"max_allowed_packet", "1048576"}; such cases are named *ServerWide*
    // and run alone.
    std::pair<const char*, const char*> serverWide = {nullptr, nullptr};
};

// Failure messages name the case, not its bytes.
void PrintTo(const DiffCase& c, std::ostream* os)
{
    *os << c.name;
}

GeneratorOptions Source(std::uint64_t seed, int customers)
{
    GeneratorOptions o;
    o.seed = seed;
    o.customers = customers;
    o.customerNumberBase = 1000;
    return o;
}

// A target of its own kind: other customer numbers and contract keys, and
// the given numbering row.
GeneratorOptions Target(std::uint64_t seed, int customers, std::optional<std::string> monthly)
{
    GeneratorOptions o;
    o.seed = seed;
    o.customers = customers;
    o.customerNumberBase = 60000;
    o.firstContractKey = -25;
    o.iniNumeracjaMiesieczna = std::move(monthly);
    return o;
}

GeneratorOptions With(GeneratorOptions o, const std::function<void(GeneratorOptions&)>& change)
{
    change(o);
    return o;
}

// --- Changes to the generated rows -----------------------------------------

void NullBalances(RawDb& db, const Pair& pair)
{
    for (const std::string& database : pair.Databases())
        db.Exec("alter table " + In(database, "Userdb")
                + " modify U_SALDO decimal(12,2) null, modify U_SALDOZALEGLE decimal(12,2) null");
    // NULL on one side or on both, across the balance cases.
    const std::string users = In(pair.source, "Userdb");
    db.Exec("update " + users + " set U_SALDO = NULL where U_INDEX % 3 = 0");
    db.Exec("update " + users + " set U_SALDOZALEGLE = NULL where U_INDEX % 4 = 0");
    if (!pair.OneDatabase())
        db.Exec("update " + In(pair.target, "Userdb")
                + " set U_SALDO = NULL, U_SALDOZALEGLE = NULL where U_INDEX % 5 = 0");
}

// Among the source customers with two contracts or more, in key order: the
// first three get one date for all their contracts, the next three no
// dates at all, the next three their lowest-keyed contract moved to their
// latest date, and the next three their highest-keyed contract undated.
void ContractTies(RawDb& db, const Pair& pair)
{
    const std::string contracts = In(pair.source, "Umowy");
    const auto customers = [&](int offset) {
        return "(select UM_INDEXUSER, min(UM_INDEX) FIRSTKEY, max(UM_INDEX) LASTKEY, max(UM_DATAZAWARCIA) LATEST from "
               + contracts + " group by UM_INDEXUSER having count(*) >= 2 order by UM_INDEXUSER limit 3 offset "
               + std::to_string(offset) + ") t";
    };
    db.Exec("update " + contracts + " u join " + customers(0)
            + " using (UM_INDEXUSER) set u.UM_DATAZAWARCIA = '2019-05-06'");
    db.Exec("update " + contracts + " u join " + customers(3) + " using (UM_INDEXUSER) set u.UM_DATAZAWARCIA = NULL");
    db.Exec("update " + contracts + " u join " + customers(6)
            + " on u.UM_INDEX = t.FIRSTKEY set u.UM_DATAZAWARCIA = t.LATEST");
    db.Exec("update " + contracts + " u join " + customers(9)
            + " on u.UM_INDEX = t.LASTKEY set u.UM_DATAZAWARCIA = NULL");
}

// Columns the merge never names, first, in the middle and last, with
// values on both sides.
void ExtraColumns(RawDb& db, const Pair& pair)
{
    for (const std::string& database : pair.Databases()) {
        db.Exec("alter table " + In(database, "Userdb")
                + " add column U_PIERWSZA varchar(20) null first, add column U_RABAT int not null default 7 after "
                  "U_SALDO");
        db.Exec("alter table " + In(database, "Mac") + " add column M_ZAKUP date null after M_INDEX");
        db.Exec("alter table " + In(database, "UserFvPozycje")
                + " add column UFV_UPUST decimal(8,3) null first, add column UFV_KONIEC varchar(10) not null default "
                  "'brak'");
        db.Exec("alter table " + In(database, "UserUwagi") + " add column `UU autor ``x``` varchar(30) null after "
                                                              "UU_INDEXUSER");
        db.Exec("alter table " + In(database, "Umowy")
                + " add column UM_ŹRÓDŁO varchar(30) null first, add column UM_ANEKS int null after UM_NUMER");
        db.Exec("update " + In(database, "Userdb") + " set U_PIERWSZA = concat('p', U_INDEX), U_RABAT = U_INDEX % 13");
        db.Exec("update " + In(database, "Mac")
                + " set M_ZAKUP = date_add('2015-01-01', interval M_INDEX day) where M_INDEX % 2 = 0");
        db.Exec("update " + In(database, "UserFvPozycje") + " set UFV_UPUST = UFV_INDEX / 8, UFV_KONIEC = 'k'");
        db.Exec("update " + In(database, "UserUwagi") + " set `UU autor ``x``` = concat('Łucja ', UU_INDEX)");
        db.Exec("update " + In(database, "Umowy")
                + " set UM_ŹRÓDŁO = concat('źródło ', UM_INDEX), UM_ANEKS = UM_NUMER");
    }
}

// Names and addresses that cp1250 cannot hold ('€' it can), in the source
// customers that get requests and in the target's own.
void NamesBeyondCp1250(RawDb& db, const Pair& pair)
{
    const std::string source = In(pair.source, "Userdb");
    db.Exec("update " + source
            + " set U_IMIE = 'Жанна', U_NAZWISKO = concat('Жук-', U_NAZWISKO) where U_INDEX % 3 = 0");
    db.Exec("update " + source + " set U_ADR_ULICA = concat(U_ADR_ULICA, ' € ж 😀') where U_INDEX % 4 = 1");
    db.Exec("update " + source + " set U_ADR_MIEJSCOWOSC = 'Київ', U_ADR_NRLOKALU = 'ж7' where U_INDEX % 5 = 2");
    db.Exec("update " + In(pair.target, "Userdb") + " set U_NAZWISKO = concat(U_NAZWISKO, ' ж') where U_INDEX % 2 = 0");
}

// The target's last documents deleted: its counters run ahead of its keys.
void CountersAheadOfKeys(RawDb& db, const Pair& pair)
{
    db.Exec("delete from " + In(pair.target, "Pz") + " order by PZ_INDEX desc limit 3");
    db.Exec("delete from " + In(pair.target, "PzPozycje") + " where PZP_INDEXPZ not in (select PZ_INDEX from "
            + In(pair.target, "Pz") + ")");
    db.Exec("delete from " + In(pair.target, "Oplaty") + " order by O_INDEX desc limit 4");
}

// The target's three oldest documents of each kind carry the latest date:
// the latest document is the highest key among them, not the highest key.
void LatestDocumentsTied(RawDb& db, const Pair& pair)
{
    db.Exec("update " + In(pair.target, "Pz") + " set PZ_DATAWYSTAWIENIA = '2031-03-03' order by PZ_INDEX limit 3");
    db.Exec("update " + In(pair.target, "Oplaty") + " set O_DATADODANIA = '2031-03-03' order by O_INDEX limit 3");
}

// A column the connection's code page cannot name, in a table copied whole.
void ColumnNamedBeyondCp1250(RawDb& db, const Pair& pair)
{
    for (const std::string& database : pair.Databases()) {
        db.Exec("alter table " + In(database, "Mac") + " add column `Примечание` varchar(30) null after M_INDEX");
        db.Exec("update " + In(database, "Mac") + " set `Примечание` = concat('ж', M_INDEX)");
    }
}

// Columns the server stamps whenever a row changes, with older stamps.
void ColumnsStampedOnUpdate(RawDb& db, const Pair& pair)
{
    for (const std::string& database : pair.Databases()) {
        db.Exec("alter table " + In(database, "Userdb")
                + " add column U_ZMIANA timestamp not null default '2001-01-01 00:00:00' on update current_timestamp");
        db.Exec("alter table " + In(database, "Umowy")
                + " add column UM_ZMIANA timestamp not null default '2001-01-01 00:00:00' on update current_timestamp "
                  "after UM_INDEXUSER");
        db.Exec("update " + In(database, "Userdb") + " set U_ZMIANA = '2020-02-02 10:00:00' where U_INDEX % 2 = 0");
        db.Exec("update " + In(database, "Umowy") + " set UM_ZMIANA = '2021-03-03 11:00:00' where UM_INDEX % 2 = 0");
    }
}

// The target's customers with the two highest keys deleted, their
// documents kept: the copied customers take over those keys.
void DocumentsOfDeletedCustomers(RawDb& db, const Pair& pair)
{
    db.Exec("delete from " + In(pair.target, "Userdb") + " order by U_INDEX desc limit 2");
}

// Both databases with primary keys only: no index by owner anywhere.
void PrimaryKeysOnly(RawDb& db, const Pair& pair)
{
    const std::pair<const char*, const char*> indexes[] = {
        {"Userdb", "Userdb_NrKlienta"},  {"Mac", "Mac_User"},           {"UserFvPozycje", "UserFvPozycje_User"},
        {"UserUwagi", "UserUwagi_User"}, {"Umowy", "Umowy_User"},       {"Pz", "Pz_User"},
        {"Pz", "Pz_DataWystawienia"},    {"PzPozycje", "PzPozycje_Pz"}, {"Oplaty", "Oplaty_User"},
        {"Oplaty", "Oplaty_DataDodania"}};
    for (const std::string& database : pair.Databases())
        for (const auto& [table, index] : indexes)
            db.Exec("alter table " + In(database, table) + " drop index " + RawDb::QuoteName(index));
}

// The customer's name and address columns, as each request copies them.
const char* const kNameColumns[] = {"U_NAZWISKO",     "U_IMIE",    "U_ADR_ULICA",      "U_ADR_NRDOMU",
                                    "U_ADR_NRLOKALU", "U_ADR_KOD", "U_ADR_MIEJSCOWOSC"};

// Every byte from 0x00 to 0xFF, the five that cp1250 leaves undefined among
// them, in each name and address column of a cp1250 source (keys 1 to 256,
// each column a byte of its own between two letters), and a request for
// every customer.
void EveryCp1250Byte(RawDb& db, const Pair& pair)
{
    std::string set = "U_SALDOZALEGLE = 1";
    for (int i = 0; i < 7; ++i)
        set += std::string(", ") + kNameColumns[i] + " = char(0x61, (U_INDEX + " + std::to_string(37 * i)
               + ") % 256, 0x7A using cp1250)";
    db.Exec("update " + In(pair.source, "Userdb") + " set " + set);
}

// U+0081, U+0083, U+0088, U+0090 and U+0098: the characters a client's
// cp1250 table maps to the bytes cp1250 leaves undefined.
void UndefinedCp1250BytesAsCharacters(RawDb& db, const Pair& pair)
{
    db.Exec("update " + In(pair.source, "Userdb")
            + " set U_NAZWISKO = concat(left(U_NAZWISKO, 20), _utf8mb4 X'C281C283C288C290C298'), "
              "U_ADR_MIEJSCOWOSC = concat(_utf8mb4 X'C290', left(U_ADR_MIEJSCOWOSC, 40)), U_SALDOZALEGLE = 3 "
              "where U_INDEX % 2 = 0");
}

// Byte 0x81, a control character of latin2, in first names.
void Latin2Byte81(RawDb& db, const Pair& pair)
{
    db.Exec("update " + In(pair.source, "Userdb")
            + " set U_IMIE = concat(char(0x81 using latin2), left(U_IMIE, 30)), U_SALDOZALEGLE = 3 "
              "where U_INDEX % 2 = 1");
}

// Surnames and first names in binary columns holding cp1250 bytes.
void BinaryNameColumns(RawDb& db, const Pair& pair)
{
    for (const std::string& database : pair.Databases()) {
        db.Exec("alter table " + In(database, "Userdb")
                + " modify U_NAZWISKO varbinary(60) not null default '', modify U_IMIE varbinary(40) not null "
                  "default ''");
        db.Exec("alter table " + In(database, "Pz")
                + " modify PZ_NAZWISKO varbinary(60) null default null, modify PZ_IMIE varbinary(40) null default "
                  "null");
    }
    db.Exec("update " + In(pair.source, "Userdb")
            + " set U_NAZWISKO = X'A3F3646BB9', U_IMIE = concat(X'8C9F81', U_INDEX), U_SALDOZALEGLE = 2 "
              "where U_INDEX % 3 <> 0");
}

// A contract table without a primary key: the latest contract of one
// customer shares its key with another customer's older contract, and two
// other customers' latest contracts share a key.
void ContractKeysShared(RawDb& db, const Pair& pair)
{
    const std::string contracts = In(pair.source, "Umowy");
    db.Exec("alter table " + contracts + " drop primary key");
    const auto owners = db.Query("select UM_INDEXUSER from " + contracts
                                 + " group by UM_INDEXUSER having count(*) >= 2 order by UM_INDEXUSER limit 4");
    ASSERT_EQ(owners.size(), 4u);
    const auto owner = [&](std::size_t i) { return owners.at(i).at(0).value(); };
    const auto latestKey = [&](std::size_t i) {
        return db
            .Query("select UM_INDEX from " + contracts + " where UM_INDEXUSER = " + owner(i)
                   + " order by UM_DATAZAWARCIA desc, UM_INDEX desc limit 1")
            .at(0)
            .at(0)
            .value();
    };
    db.Exec("update " + contracts + " set UM_INDEX = " + latestKey(0) + " where UM_INDEXUSER = " + owner(1)
            + " order by UM_DATAZAWARCIA, UM_INDEX limit 1");
    db.Exec("update " + contracts + " set UM_INDEX = " + latestKey(2) + " where UM_INDEXUSER = " + owner(3)
            + " order by UM_DATAZAWARCIA desc, UM_INDEX desc limit 1");
}

// Balances of DECIMAL(20,6) at the edges of what a double holds exactly,
// and amount columns to take them.
void DecimalExtremes(RawDb& db, const Pair& pair)
{
    const std::string amount = " decimal(20,6) not null default 0";
    for (const std::string& database : pair.Databases()) {
        db.Exec("alter table " + In(database, "Userdb") + " modify U_SALDO" + amount + ", modify U_SALDOZALEGLE"
                + amount);
        db.Exec("alter table " + In(database, "Pz") + " modify PZ_KWOTADOZAPLATY" + amount
                + ", modify PZ_KWOTADOROZLICZENIA" + amount + ", modify PZ_SUMABRUTTO" + amount);
        db.Exec("alter table " + In(database, "PzPozycje") + " modify PZP_WARTOSCBRUTTO" + amount
                + ", modify PZP_CENABRUTTO" + amount);
        db.Exec("alter table " + In(database, "Oplaty") + " modify O_KWOTA" + amount + ", modify O_KWOTADOROZLICZENIA"
                + amount);
    }
    const std::string users = In(pair.source, "Userdb");
    db.Exec("update " + users + " set U_SALDOZALEGLE = 0, U_SALDO = -12345678901234.123456 where U_INDEX % 5 = 0");
    db.Exec("update " + users + " set U_SALDOZALEGLE = 0, U_SALDO = 99999999999999.999999 where U_INDEX % 5 = 1");
    db.Exec("update " + users
            + " set U_SALDOZALEGLE = 12345678901234.123456, U_SALDO = -99999999999999.999999 where U_INDEX % 5 = 2");
    db.Exec("update " + users + " set U_SALDOZALEGLE = 0.000001, U_SALDO = -0.000003 where U_INDEX % 5 = 3");
}

// Long names outside cp1250 (150 Cyrillic letters in four columns) and two
// requests for every customer: a batch's requests take megabytes.
void LongNamesBeyondCp1250(RawDb& db, const Pair& pair)
{
    for (const std::string& database : pair.Databases()) {
        db.Exec("alter table " + In(database, "Userdb")
                + " modify U_NAZWISKO varchar(200) not null default '', modify U_IMIE varchar(200) not null default "
                  "'', modify U_ADR_ULICA varchar(200) not null default '', modify U_ADR_MIEJSCOWOSC varchar(200) "
                  "not null default ''");
        db.Exec("alter table " + In(database, "Pz")
                + " modify PZ_NAZWISKO varchar(200) null, modify PZ_IMIE varchar(200) null, modify PZ_ADR_ULICA "
                  "varchar(200) null, modify PZ_ADR_MIEJSCOWOSC varchar(200) null");
    }
    db.Exec("update " + In(pair.source, "Userdb")
            + " set U_NAZWISKO = concat(repeat('Жж', 74), U_INDEX % 100), U_IMIE = repeat('Юля', 50), "
              "U_ADR_ULICA = repeat('Щ', 150), U_ADR_MIEJSCOWOSC = repeat('ё', 150), U_SALDOZALEGLE = 10, "
              "U_SALDO = -30");
}

// A contract table without a primary key whose rows may lack a key: among
// the customers with two contracts or more, the first three lose the key of
// their oldest contract, and a contract of no copied customer has none.
void OlderContractsWithoutKeys(RawDb& db, const Pair& pair)
{
    const std::string contracts = In(pair.source, "Umowy");
    db.Exec("alter table " + contracts + " drop primary key, modify UM_INDEX int null");
    const auto owners = db.Query("select UM_INDEXUSER from " + contracts
                                 + " group by UM_INDEXUSER having count(*) >= 2 order by UM_INDEXUSER limit 3");
    ASSERT_EQ(owners.size(), 3u);
    for (const auto& owner : owners)
        db.Exec("update " + contracts + " set UM_INDEX = NULL where UM_INDEXUSER = " + owner.at(0).value()
                + " order by UM_DATAZAWARCIA, UM_INDEX limit 1");
    db.Exec("insert into " + contracts + " (UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA) values (NULL, 999999, "
            "'2030-01-01')");
}

// An empty target that still holds a device and a note of customer -5.
void OwnerBelowZeroInAnEmptyTarget(RawDb& db, const Pair& pair)
{
    db.Exec("insert into " + In(pair.target, "Mac") + " (M_INDEX, M_INDEXUSER) values (3, -5)");
    db.Exec("insert into " + In(pair.target, "UserUwagi") + " (UU_INDEX, UU_INDEXUSER) values (4, -5)");
}

// Streets as long as `bytes` in customers with a debt: the first customer's
// street `bytes[0]` letters, the second's `bytes[1]`, ... (columns that take
// them on both sides).
std::function<void(RawDb&, const Pair&)> LongStreets(std::vector<int> bytes)
{
    return [bytes](RawDb& db, const Pair& pair) {
        for (const std::string& database : pair.Databases()) {
            db.Exec("alter table " + In(database, "Userdb") + " modify U_ADR_ULICA mediumtext not null");
            db.Exec("alter table " + In(database, "Pz") + " modify PZ_ADR_ULICA mediumtext null");
        }
        const std::string users = In(pair.source, "Userdb");
        for (std::size_t i = 0; i < bytes.size(); ++i)
            db.Exec("update " + users + " set U_ADR_ULICA = repeat(char(0x61 + " + std::to_string(i) + "), "
                    + std::to_string(bytes[i]) + "), U_SALDOZALEGLE = 10 where U_INDEX = (select U_INDEX from (select "
                    "U_INDEX from " + users + " order by U_INDEX limit 1 offset " + std::to_string(i) + ") k)");
    };
}

// The source's contracts without an index by owner.
void ContractsWithoutOwnerIndex(RawDb& db, const Pair& pair)
{
    db.Exec("alter table " + In(pair.source, "Umowy") + " drop index Umowy_User");
}

// --- The cases ---------------------------------------------------------------

const DiffCase kCases[] = {
    {.name = "Seed3_40Into25Yearly", .source = Source(3, 40), .target = Target(4, 25, "0")},
    {.name = "Seed21_300Into150Monthly", .source = Source(21, 300), .target = Target(22, 150, "1")},
    {.name = "ExactlyOneBatchOfCustomers",
     .source = Source(5, kDifferentialBatchCustomers),
     .target = Target(6, 80, "0")},
    {.name = "SeveralBatches2345Customers",
     .source = Source(7, 2345),
     .target = Target(8, 200, "1"),
     .witness = "select count(*) = 2345 from {T}.Userdb where U_GRUPA10 = (select max(GR_INDEX) from {T}.Grupy)"},
    {.name = "EmptyTarget", .source = Source(9, 60), .target = std::nullopt},
    {.name = "EmptySource", .source = std::nullopt, .target = Target(10, 40, "1")},
    {.name = "MonthlyNumbering", .source = Source(12, 30), .target = Target(13, 30, "1")},
    {.name = "YearlyNumbering", .source = Source(12, 30), .target = Target(13, 30, "0")},
    {.name = "NoNumberingRow", .source = Source(12, 30), .target = Target(13, 30, std::nullopt)},
    {.name = "NoNumberingRowNorDecoys",
     .source = Source(12, 30),
     .target = With(Target(13, 30, std::nullopt), [](GeneratorOptions& o) { o.iniDecoys = false; })},
    // EqualDebtAndOverdue has the signs of OverdueOnly: seven sign patterns
    // stand for the eight cases.
    {.name = "EveryOpeningBalanceCase",
     .source = Source(14, 24),
     .target = Target(15, 10, "0"),
     .witness = "select count(distinct sign(U_SALDOZALEGLE), sign(U_SALDO), sign(U_SALDO + U_SALDOZALEGLE)) = 7 "
                "from {S}.Userdb"},
    {.name = "NullBalances",
     .source = Source(16, 48),
     .target = Target(17, 20, "1"),
     .prepare = NullBalances,
     .witness = "select count(*) > 0 and sum(U_SALDO is null and U_SALDOZALEGLE is null) > 0 from {T}.Pz join "
                "{T}.Userdb on U_INDEX = PZ_INDEXUSER where U_SALDO is null or U_SALDOZALEGLE is null"},
    {.name = "ContractTiesAndMissingDates",
     .source = Source(18, 90),
     .target = Target(19, 20, "0"),
     .prepare = ContractTies,
     .witness = "select (select count(*) from (select UM_INDEXUSER from {S}.Umowy group by UM_INDEXUSER having "
                "count(*) >= 2 and count(UM_DATAZAWARCIA) = 0) n) = 3 and (select count(*) from (select UM_INDEXUSER "
                "from {S}.Umowy u where UM_DATAZAWARCIA = (select max(UM_DATAZAWARCIA) from {S}.Umowy v where "
                "v.UM_INDEXUSER = u.UM_INDEXUSER) group by UM_INDEXUSER having count(*) >= 2) e) >= 3"},
    {.name = "KeyGapsEverywhere",
     .source = With(Source(20, 200),
                    [](GeneratorOptions& o) {
                        o.firstCustomerKey = 37;
                        o.firstDeviceKey = 501;
                        o.firstPositionKey = 9;
                        o.firstNoteKey = 77;
                        o.firstContractKey = -400;
                    }),
     .target = With(Target(23, 120, "1"),
                    [](GeneratorOptions& o) {
                        o.firstCustomerKey = 1003;
                        o.firstPaymentRequestKey = 250;
                        o.firstPaymentKey = 999;
                        o.firstGroupKey = 40;
                    }),
     .witness = "select count(*) < max(U_INDEX) - min(U_INDEX) + 1 from {S}.Userdb"},
    {.name = "PrimaryKeysOnly",
     .source = Source(46, 1500),
     .target = Target(47, 300, "1"),
     .prepare = PrimaryKeysOnly,
     .witness = "select count(*) = 0 from information_schema.STATISTICS where INDEX_NAME <> 'PRIMARY' and "
                "concat('`', TABLE_SCHEMA, '`') in ('{S}', '{T}')"},
    {.name = "NoKeyGaps",
     .source = With(Source(24, 80), [](GeneratorOptions& o) { o.keyGaps = false; }),
     .target = With(Target(25, 40, "0"), [](GeneratorOptions& o) { o.keyGaps = false; })},
    {.name = "ExtraColumnsInOddPlaces",
     .source = Source(26, 70),
     .target = Target(27, 30, "1"),
     .prepare = ExtraColumns},
    {.name = "Latin2",
     .source = Source(28, 80),
     .target = Target(29, 40, "1"),
     .sourceCharset = "latin2",
     .targetCharset = "latin2"},
    {.name = "Latin2IntoUtf8mb4", .source = Source(30, 50), .target = Target(31, 20, "0"), .sourceCharset = "latin2"},
    {.name = "Utf8mb4IntoLatin2", .source = Source(32, 50), .target = Target(33, 20, "0"), .targetCharset = "latin2"},
    {.name = "NamesBeyondCp1250",
     .source = Source(34, 60),
     .target = Target(35, 20, "1"),
     .prepare = NamesBeyondCp1250,
     .witness = "select sum(PZ_IMIE = 'Жанна') > 0 and sum(locate('😀', PZ_ADR_ULICA) > 0) > 0 and "
                "sum(PZ_ADR_MIEJSCOWOSC = 'Київ') > 0 from {T}.Pz"},
    {.name = "CountersAheadOfKeys",
     .source = Source(36, 40),
     .target = Target(37, 60, "1"),
     .prepare = CountersAheadOfKeys,
     .witness = "select min(PZ_INDEX) > (select max(PZ_INDEX) + 1 from {T}.Pz where PZ_UWAGI <> 'Bilans otwarcia z "
                "połączenia baz') from {T}.Pz where PZ_UWAGI = 'Bilans otwarcia z połączenia baz'"},
    {.name = "LatestDocumentsTied",
     .source = Source(38, 40),
     .target = With(Target(39, 60, "0"), [](GeneratorOptions& o) { o.keyGaps = false; }),
     .prepare = LatestDocumentsTied},
    {.name = "EveryCp1250Byte",
     .source = With(Source(48, 256), [](GeneratorOptions& o) { o.keyGaps = false; }),
     .target = Target(49, 20, "1"),
     .sourceCharset = "cp1250",
     .targetCharset = "cp1250",
     .prepare = EveryCp1250Byte,
     .witness = "select count(distinct hex(U_NAZWISKO)) = 256 and count(distinct hex(U_ADR_KOD)) = 256 and "
                "(select count(distinct hex(PZ_IMIE)) from {T}.Pz where hex(PZ_IMIE) in ('61817A', '61837A', '61887A', "
                "'61907A', "
                "'61987A')) = 5 from {S}.Userdb"},
    {.name = "UndefinedCp1250BytesAsCharacters",
     .source = Source(50, 60),
     .target = Target(51, 20, "0"),
     .prepare = UndefinedCp1250BytesAsCharacters,
     .witness = "select count(*) > 0 from {T}.Pz where hex(PZ_NAZWISKO) like '%C281C283C288C290C298'"},
    {.name = "Latin2Byte81",
     .source = Source(52, 60),
     .target = Target(53, 20, "0"),
     .sourceCharset = "latin2",
     .targetCharset = "latin2",
     .prepare = Latin2Byte81,
     .witness = "select count(*) > 0 from {T}.Pz where hex(PZ_IMIE) like '81%'"},
    {.name = "BinaryNameColumns",
     .source = Source(54, 60),
     .target = Target(55, 20, "1"),
     .prepare = BinaryNameColumns,
     .witness = "select count(*) > 0 from {T}.Pz where PZ_NAZWISKO = X'A3F3646BB9'"},
    {.name = "ContractKeysSharedWithoutPrimaryKey",
     .source = Source(56, 120),
     .target = Target(57, 20, "0"),
     .prepare = ContractKeysShared,
     .witness = "select count(*) = 2 from (select UM_INDEX from {S}.Umowy group by UM_INDEX having "
                "count(distinct UM_INDEXUSER) > 1) k"},
    {.name = "DecimalExtremes",
     .source = Source(58, 50),
     .target = Target(59, 20, "1"),
     .prepare = DecimalExtremes,
     .witness = "select (select count(*) from {T}.Oplaty where O_KWOTA = 99999999999999.999999) > 0 and (select "
                "count(*) from {T}.Pz where PZ_KWOTADOZAPLATY = 87654321098765.876543) > 0 and (select count(*) "
                "from {T}.PzPozycje where PZP_CENABRUTTO = 12345678901234.123456) > 0"},
    {.name = "OlderContractsWithoutKeys",
     .source = Source(74, 90),
     .target = Target(75, 20, "0"),
     .prepare = OlderContractsWithoutKeys,
     .witness = "select count(*) = 4 from {S}.Umowy where UM_INDEX is null"},
    {.name = "OwnerBelowZeroInAnEmptyTarget",
     .source = Source(76, 30),
     .target = std::nullopt,
     .prepare = OwnerBelowZeroInAnEmptyTarget,
     .witness = "select min(U_INDEX) = (select min(U_INDEX) from {S}.Userdb) from {T}.Userdb"},
    {.name = "StatementsCutToASmallLimit",
     .source = Source(60, 300),
     .target = Target(61, 30, "1"),
     .prepare = NamesBeyondCp1250,
     .maxStatementBytes = 4000},
};

// Cases that set a server variable for every new session: they run alone.
const DiffCase kServerWideCases[] = {
    {.name = "PacketLimitOf1MiB",
     .source = With(Source(62, 2000), [](GeneratorOptions& o) { o.keyGaps = false; }),
     .target = Target(63, 30, "1"),
     .prepare = LongNamesBeyondCp1250,
     .witness = "select count(*) = 4000 from {T}.Pz where char_length(PZ_ADR_ULICA) = 150",
     .serverWide = {"max_allowed_packet", "1048576"}},
    {.name = "SelectLimitOf100",
     .source = Source(78, 300),
     .target = Target(79, 20, "1"),
     .witness = "select (select count(*) from {T}.Umowy where UM_NUMER >= 2000000000) > 100 and (select count(*) from "
                "{T}.Pz where PZ_UWAGI = 'Bilans otwarcia z połączenia baz') > 100",
     .serverWide = {"sql_select_limit", "100"}},
    {.name = "PacketLimitOf1024",
     .source = Source(82, 60),
     .target = Target(83, 20, "1"),
     .serverWide = {"max_allowed_packet", "1024"}},
    {.name = "PacketLimitOf2048",
     .source = Source(84, 60),
     .target = Target(85, 20, "0"),
     .prepare = LongNamesBeyondCp1250,
     .serverWide = {"max_allowed_packet", "2048"}},
    // hex() of a name longer than half the limit is NULL, with a warning.
    {.name = "StreetsAtAndOverHalfOf64KiB",
     .source = Source(86, 30),
     .target = Target(87, 10, "1"),
     .prepare = LongStreets({32768, 32769, 40000}),
     .witness =
         "select count(distinct PZ_INDEXUSER) = 3 from {T}.Pz where length(PZ_ADR_ULICA) in (32768, 32769, 40000)",
     .serverWide = {"max_allowed_packet", "65536"}},
    {.name = "StreetOverHalfOf1MiB",
     .source = Source(88, 30),
     .target = Target(89, 10, "0"),
     .prepare = LongStreets({600000}),
     .witness = "select count(distinct PZ_INDEXUSER) = 1 from {T}.Pz where length(PZ_ADR_ULICA) = 600000",
     .serverWide = {"max_allowed_packet", "1048576"}},
    {.name = "ForcedPrimaryKeys",
     .source = Source(64, 300),
     .target = Target(65, 30, "0"),
     .prepare = ContractsWithoutOwnerIndex,
     .serverWide = {"innodb_force_primary_key", "ON"}},
};

// --- The fixture -------------------------------------------------------------

// A server variable set globally for a scope, put back at its end.
class GlobalSetting {
public:
    GlobalSetting(RawDb& db, std::pair<const char*, const char*> setting)
        : db_(db), name_(setting.first ? setting.first : "")
    {
        if (name_.empty())
            return;
        old_ = db_.Query("select @@global." + name_).at(0).at(0).value_or("");
        db_.Exec("set global " + name_ + " = " + setting.second);
    }
    ~GlobalSetting()
    {
        if (name_.empty())
            return;
        try {
            // Numbers and switches as the server showed them.
            db_.Exec("set global " + name_ + " = " + old_);
        } catch (const std::exception& failure) {
            ADD_FAILURE() << "the server's " << name_ << " was not put back to " << old_ << ": " << failure.what();
        }
    }
    GlobalSetting(const GlobalSetting&) = delete;
    GlobalSetting& operator=(const GlobalSetting&) = delete;

private:
    RawDb& db_;
    std::string name_;
    std::string old_;
};

// What one engine's run left.
struct Outcome {
    std::string failure;  // empty when nothing was thrown
    QString log;
    int groupKey = 0;
    int offsetUser = 0;
};

class DifferentialTest : public MergeTest, public ::testing::WithParamInterface<DiffCase> {
protected:
    // A pair as the case describes it; the reference pair reuses the
    // fixture's databases.
    Pair MakePair(const DiffCase& c, bool reference)
    {
        const auto make = [&](const std::string& own, const char* charset, const char* prefix) {
            if (!reference)
                return NewBillingDatabase(charset, prefix);
            if (std::string(charset) != "utf8mb4")
                billing::CreateBillingDatabase(db(), own, charset);
            return own;
        };
        Pair pair;
        pair.source = make(source_, c.sourceCharset, "hm_dif_src");
        pair.target = c.oneDatabase ? pair.source : make(target_, c.targetCharset, "hm_dif_tgt");
        if (c.source)
            billing::GenerateBillingData(db(), pair.source, *c.source);
        if (c.target && !c.oneDatabase)
            billing::GenerateBillingData(db(), pair.target, *c.target);
        if (c.prepare)
            c.prepare(db(), pair);
        return pair;
    }

    using Engine = std::function<void(MergeView&, const MergeOptions&)>;

    static Engine SetBased(int maxStatementBytes = 0)
    {
        return [maxStatementBytes](MergeView& view, const MergeOptions& given) {
            MergeOptions options = given;
            options.maxStatementBytes = maxStatementBytes;
            // Small batches: the cases cross their boundaries.
            options.batchCustomers = kDifferentialBatchCustomers;
            RunMerge(view, options);
        };
    }

    Outcome RunEngine(const Engine& engine, const Pair& pair)
    {
        ConnectionSettings settings = view_->Settings();
        settings.source = QString::fromStdString(pair.source);
        settings.target = QString::fromStdString(pair.target);
        TextLogView view(settings);
        Outcome outcome;
        RunState state;
        MergeOptions options;
        options.state = &state;
        try {
            engine(view, options);
        } catch (...) {
            outcome.failure = MessageOf(std::current_exception());
            if (outcome.failure.empty())
                outcome.failure = "(a failure without a message)";
        }
        outcome.log = view.LogText();
        outcome.groupKey = state.OffsetGrupy;
        outcome.offsetUser = state.OffsetUser;
        return outcome;
    }

    static void ExpectCommitted(const Outcome& outcome, const char* engine)
    {
        const QStringList lines = outcome.log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        EXPECT_TRUE(outcome.failure.empty() && !lines.isEmpty() && lines.last() == kMerged)
            << engine << " did not commit: " << outcome.failure << "\nlog:\n"
            << outcome.log.toStdString();
    }

    void ExpectIdentical(const std::string& left, const std::string& right, const std::string& what,
                         const std::vector<billing::MaskedValue>& masks = {})
    {
        const billing::CompareOutcome same =
            billing::CompareDatabases(db(), left, right, "reference", "set-based", masks);
        std::string account;
        for (const std::string& line : same.differences)
            account += line + "\n";
        EXPECT_TRUE(same.identical) << what << " differ:\n" << account;
    }

    // Every opening-balance request carries its customer's name and address
    // byte for byte.
    long long RequestsWithOtherNames(const std::string& target, int offsetUser)
    {
        std::string differs;
        for (const char* column :
             {"NAZWISKO", "IMIE", "ADR_ULICA", "ADR_NRDOMU", "ADR_NRLOKALU", "ADR_KOD", "ADR_MIEJSCOWOSC"}) {
            differs +=
                std::string(differs.empty() ? "" : " or ") + "not (hex(PZ_" + column + ") <=> hex(U_" + column + "))";
        }
        return Int("select count(*) from " + In(target, "Pz") + " join " + In(target, "Userdb")
                   + " on U_INDEX = PZ_INDEXUSER where PZ_INDEXUSER > " + std::to_string(offsetUser)
                   + " and PZ_UWAGI = " + db().Quote(kBalanceNote) + " and (" + differs + ")");
    }

    std::string WithNames(std::string sql, const Pair& pair)
    {
        const std::pair<std::string, std::string> markers[] = {{"{S}", pair.source}, {"{T}", pair.target}};
        for (const auto& [marker, database] : markers) {
            const std::string name = RawDb::QuoteName(database);
            for (std::size_t at = sql.find(marker); at != std::string::npos; at = sql.find(marker, at + name.size()))
                sql.replace(at, marker.size(), name);
        }
        return sql;
    }
};

TEST_P(DifferentialTest, SetBasedEngineLeavesWhatTheReferenceLeaves)
{
    const DiffCase& c = GetParam();
    const Pair reference = MakePair(c, true);
    const Pair twin = MakePair(c, false);
    // Twins, or the comparison afterwards proves nothing.
    ExpectIdentical(reference.source, twin.source, "generated sources");
    ExpectIdentical(reference.target, twin.target, "generated targets");
    ASSERT_FALSE(HasFailure());
    const auto sourceBefore = Checksums(reference.source);

    const Outcome old = RunEngine(&reference::RunReferenceMerge, reference);
    const Outcome now = [&] {
        const GlobalSetting setting(db(), c.serverWide);
        return RunEngine(SetBased(c.maxStatementBytes), twin);
    }();

    ExpectCommitted(old, "the reference");
    ExpectCommitted(now, "the set-based engine");
    ASSERT_FALSE(HasFailure()) << "a run that did not commit leaves nothing to compare";
    EXPECT_EQ(now.log.toStdString(), old.log.toStdString());
    EXPECT_EQ(now.offsetUser, old.offsetUser);
    ASSERT_EQ(now.groupKey, old.groupKey) << "the merge groups differ in key; the targets cannot be compared";
    ExpectIdentical(reference.target, twin.target, "targets",
                    {billing::MaskedValue{"Grupy", "GR_NAZWA", "GR_INDEX", std::to_string(old.groupKey), "#FUZJA"}});
    if (!c.oneDatabase) {
        EXPECT_EQ(Checksums(reference.source), sourceBefore) << "the reference changed its source";
        ExpectIdentical(reference.source, twin.source, "sources");
    }
    EXPECT_EQ(RequestsWithOtherNames(twin.target, now.offsetUser), 0);
    if (c.witness) {
        EXPECT_EQ(Int(WithNames(c.witness, reference)), 1) << "the case does not hold what it is named for";
    }
}

// --- Where the engines part on purpose ---------------------------------------

using EnginesPartTest = DifferentialTest;

// The set-based engine names every column, and statements travel in cp1250:
// a column it cannot name is refused before anything is written (the
// reference copied it with "select *").
TEST_F(EnginesPartTest, ColumnNamedBeyondCp1250IsRefusedBeforeWriting)
{
    const Pair pair = MakePair(
        {.name = "", .source = Source(40, 30), .target = Target(41, 10, "1"), .prepare = ColumnNamedBeyondCp1250},
        false);
    const auto before = Checksums(pair.target);

    const Outcome now = RunEngine(SetBased(), pair);

    EXPECT_NE(now.failure.find("Примечание"), std::string::npos) << now.failure;
    EXPECT_NE(now.failure.find("cp1250"), std::string::npos) << now.failure;
    EXPECT_TRUE(now.log.endsWith(QStringLiteral("\r\n") + kRunFailed + QStringLiteral("\r\n")))
        << now.log.toStdString();
    EXPECT_EQ(Checksums(pair.target), before);
}

// The reference merged a database into itself, every customer twice; the
// set-based run refuses that before it connects.
TEST_F(EnginesPartTest, SourceMergedIntoItselfIsRefusedBeforeConnecting)
{
    const Pair pair = MakePair({.name = "", .source = Target(11, 120, "1"), .oneDatabase = true}, false);
    const auto before = Checksums(pair.target);
    ConnectionSettings settings = view_->Settings();
    settings.source = QString::fromStdString(pair.source);
    settings.target = QString::fromStdString(pair.target);
    TextLogView view(settings);
    RunOutcome outcome = RunOutcome::Saved;
    MergeOptions options;
    options.outcome = &outcome;

    RunMerge(view, options);

    EXPECT_EQ(view.LogLines().join(QStringLiteral(" | ")).toStdString(),
              (QStringLiteral(" | ") + kRunFailed).toStdString());
    ASSERT_EQ(view.ErrorDialogs().size(), 1);
    EXPECT_TRUE(view.ErrorDialogs()[0].contains(settings.target)) << view.ErrorDialogs()[0].toStdString();
    EXPECT_TRUE(view.MergeButtonEnabled());
    EXPECT_EQ(outcome, RunOutcome::NotSaved);
    EXPECT_EQ(Checksums(pair.target), before);
}

// Whole rows travel as they are, a column the server stamps on every change
// included (the reference shifted keys in working copies, which stamped
// every copied customer and contract with the time of the run).
TEST_F(EnginesPartTest, StampsOfCopiedRowsStayAsInTheSource)
{
    const Pair pair = MakePair(
        {.name = "", .source = Source(42, 30), .target = Target(43, 10, "1"), .prepare = ColumnsStampedOnUpdate},
        false);

    const Outcome now = RunEngine(SetBased(), pair);

    ExpectCommitted(now, "the set-based engine");
    const std::string shift = std::to_string(now.offsetUser);
    EXPECT_EQ(Query("select U_INDEX - " + shift + ", U_ZMIANA from " + In(pair.target, "Userdb") + " where U_INDEX > "
                    + shift + " order by U_INDEX"),
              Query("select U_INDEX, U_ZMIANA from " + In(pair.source, "Userdb") + " order by U_INDEX"));
    const std::string transferred =
        " from " + In(pair.target, "Umowy") + " t join " + In(pair.source, "Umowy")
        + " s on t.UM_NUMER = s.UM_NUMER + 2000000000 and t.UM_INDEXUSER = s.UM_INDEXUSER + " + shift;
    EXPECT_GT(Int("select count(*)" + transferred), 0);
    EXPECT_EQ(Int("select count(*)" + transferred + " where not (t.UM_ZMIANA <=> s.UM_ZMIANA)"), 0);
}

// A target that kept the documents of deleted customers whose keys the
// copied customers now take: the run numbers and names only the documents it
// wrote (the reference renumbered the old ones and gave them the new
// customers' names).
TEST_F(EnginesPartTest, DocumentsTheRunDidNotWriteStayAsTheyWere)
{
    const Pair pair = MakePair(
        {.name = "", .source = Source(44, 30), .target = Target(45, 40, "1"), .prepare = DocumentsOfDeletedCustomers},
        false);
    const std::string requests = "select * from " + In(pair.target, "Pz") + " where PZ_INDEX <= "
                                 + std::to_string(Int("select max(PZ_INDEX) from " + In(pair.target, "Pz")))
                                 + " order by PZ_INDEX";
    const std::string payments = "select * from " + In(pair.target, "Oplaty") + " where O_INDEX <= "
                                 + std::to_string(Int("select max(O_INDEX) from " + In(pair.target, "Oplaty")))
                                 + " order by O_INDEX";
    const Rows requestsBefore = Query(requests);
    const Rows paymentsBefore = Query(payments);
    // The case holds what it is named for: documents whose owner is gone,
    // some above the highest customer key left.
    ASSERT_GT(Int("select count(*) from " + In(pair.target, "Pz") + " where PZ_INDEXUSER > (select max(U_INDEX) from "
                  + In(pair.target, "Userdb") + ")"),
              0);

    const Outcome now = RunEngine(SetBased(), pair);

    ExpectCommitted(now, "the set-based engine");
    // No old document points at a copied customer.
    EXPECT_EQ(Int("select count(*) from " + In(pair.target, "Pz") + " where PZ_INDEXUSER > "
                  + std::to_string(now.offsetUser) + " and PZ_UWAGI <> " + db().Quote(kBalanceNote)),
              0);
    EXPECT_EQ(Query(requests), requestsBefore);
    EXPECT_EQ(Query(payments), paymentsBefore);
}

// A limit that not even one row fits under stops the run before it writes,
// naming the server's setting.
TEST_F(EnginesPartTest, ARowLongerThanTheStatementLimitIsRefused)
{
    const Pair pair = MakePair({.name = "", .source = Source(66, 30), .target = Target(67, 10, "1")}, false);
    const auto before = Checksums(pair.target);

    const Outcome now = RunEngine(SetBased(300), pair);

    EXPECT_NE(now.failure.find("max_allowed_packet"), std::string::npos) << now.failure;
    EXPECT_TRUE(now.log.endsWith(QStringLiteral("\r\n") + kRunFailed + QStringLiteral("\r\n")))
        << now.log.toStdString();
    EXPECT_EQ(Checksums(pair.target), before);
}

// A contract table without a primary key holding a customer's latest
// contract twice: which row to copy cannot be told, so the run stops before
// it writes (the reference copied whichever the server read first).
TEST_F(EnginesPartTest, LatestContractTwiceOverIsRefused)
{
    const Pair pair = MakePair({.name = "", .source = Source(68, 30), .target = Target(69, 10, "1")}, false);
    const std::string contracts = In(pair.source, "Umowy");
    db().Exec("alter table " + contracts + " drop primary key");
    db().Exec("insert into " + contracts + " select * from " + contracts
              + " where UM_INDEXUSER = (select min(UM_INDEXUSER) from " + contracts
              + ") order by UM_DATAZAWARCIA desc, UM_INDEX desc limit 1");
    const auto before = Checksums(pair.target);

    const Outcome now = RunEngine(SetBased(), pair);

    EXPECT_NE(now.failure.find("nie wiadomo, który przenieść"), std::string::npos) << now.failure;
    EXPECT_TRUE(now.log.endsWith(QStringLiteral("\r\n") + kRunFailed + QStringLiteral("\r\n")))
        << now.log.toStdString();
    EXPECT_EQ(Checksums(pair.target), before);
}

// A customer whose latest contract has no key (a contract table without a
// primary key): the run stops before it writes, naming the customer, rather
// than transfer an older contract or none (the reference found the row by
// its place among the customer's contracts).
TEST_F(EnginesPartTest, LatestContractWithoutKeyIsRefused)
{
    for (const bool ownerIndex : {true, false}) {
        SCOPED_TRACE(ownerIndex ? "contracts found by the owner index" : "contracts read once for the run");
        const Pair pair = MakePair({.name = "", .source = Source(90, 30), .target = Target(91, 10, "1")}, false);
        const std::string contracts = In(pair.source, "Umowy");
        db().Exec("alter table " + contracts + " drop primary key, modify UM_INDEX int null");
        if (!ownerIndex)
            db().Exec("alter table " + contracts + " drop index Umowy_User");
        const std::string owner = db()
                                      .Query("select UM_INDEXUSER from " + contracts
                                             + " group by UM_INDEXUSER having count(*) >= 2 order by UM_INDEXUSER "
                                               "limit 1")
                                      .at(0)
                                      .at(0)
                                      .value();
        db().Exec("update " + contracts + " set UM_INDEX = NULL where UM_INDEXUSER = " + owner
                  + " order by UM_DATAZAWARCIA desc, UM_INDEX desc limit 1");
        const auto before = Checksums(pair.target);

        const Outcome now = RunEngine(SetBased(), pair);

        EXPECT_NE(now.failure.find("U_INDEX = " + owner + " "), std::string::npos) << now.failure;
        EXPECT_NE(now.failure.find("UM_INDEX"), std::string::npos) << now.failure;
        EXPECT_TRUE(now.log.endsWith(QStringLiteral("\r\n") + kRunFailed + QStringLiteral("\r\n")))
            << now.log.toStdString();
        EXPECT_EQ(Checksums(pair.target), before);
    }
}

const auto kCaseName = [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Differential, DifferentialTest, ::testing::ValuesIn(kCases), kCaseName);
INSTANTIATE_TEST_SUITE_P(DifferentialServerWide, DifferentialTest, ::testing::ValuesIn(kServerWideCases), kCaseName);

}  // namespace
}  // namespace harvoln::mergetest
