/*
 * Builds the databases a benchmark run works on and decides whether the run added the right number
 * of rows. CreatePair generates a source and a target, and its summaries go into ExpectedNewRows,
 * which combines them with the table of balance cases and one query on the source. RowCounts has
 * to be taken on a target before the run, since CheckNewRows counts again afterwards and judges
 * the difference. Listing and dropping secondary indexes share one catalogue query. No state is
 * kept between calls; it all passes through the arguments and the database handle.
 */
#include "BenchData.h"

#include "billing/RawDb.h"

#include <utility>

namespace harvoln::bench {

namespace {

using billing::BalanceCase;
using billing::RawDb;

// Opening balance of each case (z overdue balance, s balance): requests for
// the overdue debt and for debt beyond it, a payment for a credit without
// overdue debt.
struct CaseEffect {
    BalanceCase balanceCase;
    int requests;
    int payments;
};
// ExpectedNewRows adds up the entries that match a customer's case, so a case missing here would
// count as no request and no payment, and a case entered twice would count double.
const CaseEffect kCaseEffects[] = {
    {BalanceCase::OverdueOnly, 1, 0},           // z > 0, s = -z
    {BalanceCase::OverdueAndLargerDebt, 2, 0},  // z > 0, s < -z
    {BalanceCase::DebtNotDue, 1, 0},            // z = 0, s < 0
    {BalanceCase::EqualDebtAndOverdue, 1, 0},   // z = 50, s = -50
    {BalanceCase::Credit, 0, 1},                // z = 0, s > 0
    {BalanceCase::Zero, 0, 0},                  // z = 0, s = 0
    {BalanceCase::OverdueAboveDebt, 1, 0},      // z > 0, -z < s < 0
    {BalanceCase::OverdueWithCredit, 1, 0},     // z > 0, s > 0
};

const char* const kCharset = "cp1250";

// (table, index) of every index but the primary keys.
std::vector<std::pair<std::string, std::string>> SecondaryIndexRows(RawDb& db, const std::string& database)
{
    std::vector<std::pair<std::string, std::string>> rows;
    // STATISTICS holds one row per indexed column. Without DISTINCT an index over three columns
    // would come back three times and be named three times in one ALTER TABLE.
    for (const RawDb::Row& row :
         db.Query("SELECT DISTINCT TABLE_NAME, INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                  + db.Quote(database) + " AND INDEX_NAME <> 'PRIMARY' ORDER BY TABLE_NAME, INDEX_NAME")) {
        if (row.size() >= 2 && row[0] && row[1])
            rows.emplace_back(*row[0], *row[1]);
    }
    return rows;
}

}  // namespace

billing::GeneratorOptions SourceOptions(int customers, std::uint64_t seed)
{
    billing::GeneratorOptions o;
    o.seed = seed;
    o.customers = customers;
    o.customerNumberBase = 1000;
    o.devicesPerCustomer = 2.0;
    o.positionsPerCustomer = 2.0;
    o.notesPerCustomer = 1.0;
    o.maxContractsPerCustomer = 3;  // 0..3, 1.5 on average
    return o;
}

billing::GeneratorOptions TargetOptions(int customers, std::uint64_t seed, bool monthly)
{
    // One seed fixes both databases while their data differ: seed 7 becomes 7 * 2654435761 + 1 =
    // 18581050328 for the target. The arithmetic is unsigned 64-bit, so a large seed wraps round.
    billing::GeneratorOptions o = SourceOptions(customers, seed * 2654435761u + 1);
    o.customerNumberBase = 7000;
    o.groups = 5;
    if (monthly)
        o.iniNumeracjaMiesieczna = "1";
    return o;
}

PairData CreatePair(RawDb& db, const BenchPair& pair, int customers, std::uint64_t seed, bool monthly)
{
    PairData data;
    billing::CreateBillingDatabase(db, pair.source, kCharset);
    billing::CreateBillingDatabase(db, pair.target, kCharset);
    data.source = billing::GenerateBillingData(db, pair.source, SourceOptions(customers, seed));
    data.target = billing::GenerateBillingData(db, pair.target, TargetOptions(customers, seed, monthly));
    return data;
}

std::vector<std::string> SecondaryIndexes(RawDb& db, const std::string& database)
{
    std::vector<std::string> indexes;
    for (const auto& [table, index] : SecondaryIndexRows(db, database))
        indexes.push_back(table + "." + index);
    return indexes;
}

int DropSecondaryIndexes(RawDb& db, const std::string& database)
{
    // Tables without secondary indexes get no entry, so no ALTER TABLE without a clause is built.
    std::map<std::string, std::vector<std::string>> byTable;
    for (const auto& [table, index] : SecondaryIndexRows(db, database))
        byTable[table].push_back(index);
    int dropped = 0;
    for (const auto& [table, indexes] : byTable) {
        // All of a table's indexes in one statement: one metadata lock each.
        std::string sql = "ALTER TABLE " + RawDb::QuoteName(database) + "." + RawDb::QuoteName(table);
        // Indexes a and b of table Mac give "DROP INDEX a, DROP INDEX b" after the table's name,
        // each name quoted.
        for (std::size_t i = 0; i < indexes.size(); ++i)
            sql += std::string(i == 0 ? " " : ", ") + "DROP INDEX " + RawDb::QuoteName(indexes[i]);
        db.Exec(sql);
        dropped += static_cast<int>(indexes.size());
    }
    return dropped;
}

long long ExpectedRows::ReferenceStatementsForCustomers() const
{
    // Eight customers, one of each balance case, have 7 requests and 1 payment; if 6 of them hold
    // contracts, the result is 8 + 21 + 1 + 24 = 54.
    return customers + 3 * requests + payments + 4 * contracts;
}

std::string ExpectedRows::Describe() const
{
    std::string text;
    for (const auto& [table, count] : added)
        text += (text.empty() ? "" : ", ") + table + " +" + std::to_string(count);
    return text;
}

ExpectedRows ExpectedNewRows(RawDb& db, const std::string& source, const PairData& data)
{
    ExpectedRows expected;
    const std::string S = RawDb::QuoteName(source) + ".";
    expected.customers = data.source.customers;
    // The balance case follows from the ordinal alone, so replaying the ordinals gives the counts
    // without reading a balance from the database.
    for (int ordinal = 0; ordinal < data.source.customers; ++ordinal) {
        for (const CaseEffect& effect : kCaseEffects) {
            if (effect.balanceCase == billing::BalanceCaseOf(ordinal)) {
                expected.requests += effect.requests;
                expected.payments += effect.payments;
            }
        }
    }
    // Counts customers, not contracts: one with three contracts adds a single row to Umowy. The
    // join leaves out contracts whose UM_INDEXUSER matches no customer.
    expected.contracts = db.ScalarInt("SELECT COUNT(DISTINCT m.UM_INDEXUSER) FROM " + S + "Umowy m JOIN " + S
                                      + "Userdb u ON u.U_INDEX = m.UM_INDEXUSER");
    expected.added = {
        {"Userdb", data.source.customers},
        {"Mac", data.source.devices},
        {"UserFvPozycje", data.source.positions},
        {"UserUwagi", data.source.notes},
        {"Grupy", 1},
        {"Umowy", expected.contracts},
        {"Pz", expected.requests},
        {"PzPozycje", expected.requests},
        {"Oplaty", expected.payments},
        {"INI", 0},
    };
    return expected;
}

std::map<std::string, long long> RowCounts(RawDb& db, const std::string& database)
{
    std::map<std::string, long long> counts;
    for (const std::string& table : billing::BillingTables())
        counts[table] =
            db.ScalarInt("SELECT COUNT(*) FROM " + RawDb::QuoteName(database) + "." + RawDb::QuoteName(table));
    return counts;
}

std::vector<std::string> CheckNewRows(RawDb& db, const std::string& target,
                                      const std::map<std::string, long long>& before, const ExpectedRows& expected)
{
    std::vector<std::string> wrong;
    const std::map<std::string, long long> after = RowCounts(db, target);
    for (const auto& [table, count] : after) {
        const auto was = before.find(table);
        const auto want = expected.added.find(table);
        // A table absent from either map counts as 0, so rows written to a table nobody expected
        // are reported too. Growth from 40 to 89 with 48 expected gives "49 rows added, 48
        // expected".
        const long long added = count - (was == before.end() ? 0 : was->second);
        const long long wanted = want == expected.added.end() ? 0 : want->second;
        if (added != wanted)
            wrong.push_back(table + ": " + std::to_string(added) + " rows added, " + std::to_string(wanted)
                            + " expected");
    }
    return wrong;
}

}  // namespace harvoln::bench
