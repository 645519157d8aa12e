// A whole run over generated databases, the target checked table by table
// against what the rules make of the source and the target as they were.
#include "MergeFixture.h"

#include "billing/Generator.h"
#include "support/ProgramTexts.h"

#include <map>

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

// Snapshots the target's highest keys and rows, runs the merge once, then builds the expected new
// rows in memory and compares them with what the database holds. The keys taken before the run
// split each table in two: rows on the old side must equal the snapshot, rows beyond it must equal
// the computed ones. The expected rows are derived from the source data read after the run, so the
// checksum comparison of the source also backs these later checks. Customers are walked in key
// order because the expected keys and document numbers are handed out by running counters.
class EndToEndTest : public MergeTest {
protected:
    long long Max(const std::string& column, const std::string& table)
    {
        // An empty table gives 0 instead of NULL, so the first key expected after it is 1.
        return Int("select coalesce(max(" + column + "), 0) from " + Tgt(table));
    }

    // The number of the one latest document by the given date column.
    long long LatestNumber(const std::string& number, const std::string& date, const std::string& table)
    {
        // Documents sharing the latest date would all come back and leave the number ambiguous, so
        // the size check reports any count but one. With no row at all the result is 0 and nothing
        // is indexed.
        const Rows latest = Query("select " + number + " from " + Tgt(table) + " where " + date + " = (select max("
                                  + date + ") from " + Tgt(table) + ")");
        EXPECT_EQ(latest.size(), 1u) << table;
        return latest.empty() ? 0 : std::stoll(latest[0][0]);
    }

    // The rows of a table with key at most `upTo`, as they were.
    void ExpectUnchanged(const std::string& table, const std::string& key, long long upTo, const Rows& before)
    {
        // The order must match that of the snapshot, as rows are compared by position. A changed
        // or deleted row fails, and so does a new one written with a key up to the limit.
        EXPECT_EQ(
            Query("select * from " + Tgt(table) + " where " + key + " <= " + std::to_string(upTo) + " order by " + key),
            before)
            << table;
    }
};

TEST_F(EndToEndTest, GeneratedDatabasesMergeTableByTable)
{
    billing::GeneratorOptions source;
    source.seed = 5;
    source.customers = 300;
    source.customerNumberBase = 1000;
    billing::GenerateBillingData(db(), source_, source);

    billing::GeneratorOptions target;
    target.seed = 9;
    target.customers = 180;
    // The source counts customer numbers from 1000, the target from 40000.
    target.customerNumberBase = 40000;
    target.firstContractKey = -20;
    target.iniNumeracjaMiesieczna = "1";
    billing::GenerateBillingData(db(), target_, target);

    // The target as it was.
    const long long maxUser = Max("U_INDEX", "Userdb");
    const long long maxNumber = Max("U_NRKLIENTA", "Userdb");
    const long long maxMac = Max("M_INDEX", "Mac");
    const long long maxPosition = Max("UFV_INDEX", "UserFvPozycje");
    const long long maxNote = Max("UU_INDEX", "UserUwagi");
    const long long maxGroup = Max("GR_INDEX", "Grupy");
    const long long maxRequest = Max("PZ_INDEX", "Pz");
    const long long maxRequestPosition = Max("PZP_INDEX", "PzPozycje");
    const long long maxPayment = Max("O_INDEX", "Oplaty");
    const long long minContract = Int("select min(UM_INDEX) from " + Tgt("Umowy"));
    // The distance between key and number, so that key minus baseline continues the numbering.
    // With highest key 500 and latest number 12 the baseline is 488, and the next key 501 gets
    // number 13.
    const long long requestBaseline = maxRequest - LatestNumber("PZ_NUMER", "PZ_DATAWYSTAWIENIA", "Pz");
    const long long paymentBaseline = maxPayment - LatestNumber("O_NUMER", "O_DATADODANIA", "Oplaty");
    // The key text serves only as the sort order here, which is why INI can name two columns.
    std::map<std::string, std::pair<std::string, Rows>> before;  // table -> key, rows
    for (const auto& [table, key] : std::map<std::string, std::string>{{"Userdb", "U_INDEX"},
                                                                       {"Mac", "M_INDEX"},
                                                                       {"UserFvPozycje", "UFV_INDEX"},
                                                                       {"UserUwagi", "UU_INDEX"},
                                                                       {"Grupy", "GR_INDEX"},
                                                                       {"Pz", "PZ_INDEX"},
                                                                       {"PzPozycje", "PZP_INDEX"},
                                                                       {"Oplaty", "O_INDEX"},
                                                                       {"INI", "I_IDENT, I_OPERATOR"}})
        before[table] = {key, Query("select * from " + Tgt(table) + " order by " + key)};
    // Kept apart from the map because new contracts get keys below the old ones, so the old rows
    // are those from the lowest key upwards.
    const Rows contractsBefore = Query("select * from " + Tgt("Umowy") + " order by UM_INDEX");
    const auto sourceBefore = Checksums(source_);

    // A fixed day makes the expected dates and number suffixes computable below.
    options_.today = kRunDay;
    // A fatal failure inside a helper only leaves that helper; the wrapper ends the test here,
    // before checks on an unfinished merge.
    ASSERT_NO_FATAL_FAILURE(RunOk());

    // Tables of the target's own rows: untouched (INI whole).
    ExpectUnchanged("Userdb", "U_INDEX", maxUser, before["Userdb"].second);
    ExpectUnchanged("Mac", "M_INDEX", maxMac, before["Mac"].second);
    ExpectUnchanged("UserFvPozycje", "UFV_INDEX", maxPosition, before["UserFvPozycje"].second);
    ExpectUnchanged("UserUwagi", "UU_INDEX", maxNote, before["UserUwagi"].second);
    ExpectUnchanged("Grupy", "GR_INDEX", maxGroup, before["Grupy"].second);
    ExpectUnchanged("Pz", "PZ_INDEX", maxRequest, before["Pz"].second);
    ExpectUnchanged("PzPozycje", "PZP_INDEX", maxRequestPosition, before["PzPozycje"].second);
    ExpectUnchanged("Oplaty", "O_INDEX", maxPayment, before["Oplaty"].second);
    EXPECT_EQ(Query("select * from " + Tgt("INI") + " order by I_IDENT, I_OPERATOR"), before["INI"].second);
    EXPECT_EQ(Query("select * from " + Tgt("Umowy") + " where UM_INDEX >= " + std::to_string(minContract)
                    + " order by UM_INDEX"),
              contractsBefore);
    EXPECT_EQ(Checksums(source_), sourceBefore);

    // The merge group.
    const std::string group = std::to_string(maxGroup + 1);
    const Rows groups = Query("select GR_INDEX, left(GR_NAZWA, 6), GR_OPERATORID from " + Tgt("Grupy")
                              + " where GR_INDEX > " + std::to_string(maxGroup));
    // Comparing the whole result also proves that exactly one group was added. Only the first six
    // characters of its name are checked.
    EXPECT_EQ(groups, (Rows{{group, "#FUZJA", "0"}}));

    // Customers and their owned rows, shifted.
    ExpectCopied({maxUser, maxNumber, maxMac, maxPosition, maxNote, maxGroup + 1});

    // Opening balances and numbers, customer by customer in key order.
    const QDate today = kRunDay;
    // Month without a leading zero: March 2024 gives "/3/2024".
    const std::string suffix = "/" + std::to_string(today.month()) + "/" + std::to_string(today.year());
    Rows requests, positions, payments;
    long long nextRequest = maxRequest + 1, nextPosition = maxRequestPosition + 1, nextPayment = maxPayment + 1;
    int marks = 0;
    for (const auto& c : Query("select U_INDEX, U_SALDOZALEGLE, U_SALDO, U_NAZWISKO, U_IMIE, U_ADR_ULICA, "
                               "U_ADR_NRDOMU, U_ADR_NRLOKALU, U_ADR_KOD, U_ADR_MIEJSCOWOSC from "
                               + Src("Userdb") + " order by U_INDEX")) {
        const long long idx = std::stoll(c[0]) + maxUser;
        // Amounts are handled as whole cents, so the subtraction and comparisons below are exact.
        const long long z = Cents(c[1]);
        const long long s = Cents(c[2]);
        const auto request = [&](const QDate& issued, const QDate& due, long long cents) {
            const std::string number = std::to_string(nextRequest - requestBaseline);
            std::vector<std::string> row = {std::to_string(nextRequest),
                                            std::to_string(idx),
                                            DateText(issued),
                                            DateText(due),
                                            kBalanceNote,
                                            "0",
                                            kPaymentMethod,
                                            "0.00",
                                            Amount(cents),
                                            "0.00",
                                            Amount(cents),
                                            Amount(cents),
                                            number,
                                            number + suffix};
            // The name and address columns, from the fourth on, follow in the same order as at the
            // end of the PZ select below.
            row.insert(row.end(), c.begin() + 3, c.end());
            requests.push_back(row);
            // The position refers to the request just built, so the request counter may only
            // advance afterwards.
            positions.push_back({std::to_string(nextPosition++), std::to_string(nextRequest), kBalanceNote, "1.00",
                                 kUnit, kBalanceSymbol, Amount(cents), Amount(cents)});
            ++nextRequest;
        };
        // With z = 3000 and s = -5000 the customer gets two requests: 3000 due yesterday and the
        // remaining 2000 due in 21 days. With s = -3000 the first one covers everything and the
        // second is not made.
        if (z > 0)
            request(today.addDays(-1), today.addDays(-1), z);
        if (s < 0 && -s > z)
            request(today, today.addDays(21), -s - z);
        // A credit becomes a payment only when z is zero; with z above zero and s positive there
        // is just the request for z.
        if (z == 0 && s > 0) {
            const std::string number = std::to_string(nextPayment - paymentBaseline);
            payments.push_back({std::to_string(nextPayment++), std::to_string(idx), DateText(today), DateText(today),
                                kBalanceNote, "0", kPaymentMethod, Amount(s), Amount(s), number, number + suffix});
        }
        // Counts by the shifted key, not the source key: with a highest old key of 183, source
        // customer 7 becomes 190 and adds a mark.
        marks += idx % 10 == 0 ? 1 : 0;
    }
    // Without these two checks, empty expectations would match a merge that wrote no documents.
    ASSERT_FALSE(requests.empty());
    ASSERT_FALSE(payments.empty());
    EXPECT_EQ(Query("select PZ_INDEX, PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_DATAPLATNOSCI, PZ_UWAGI, PZ_OPERATORID, "
                    "PZ_FORMAPLATNOSCI, PZ_KWOTAWPLACONA, PZ_KWOTADOZAPLATY, PZ_KWOTAROZLICZONA, "
                    "PZ_KWOTADOROZLICZENIA, PZ_SUMABRUTTO, PZ_NUMER, PZ_NUMERTXT, PZ_NAZWISKO, PZ_IMIE, "
                    "PZ_ADR_ULICA, PZ_ADR_NRDOMU, PZ_ADR_NRLOKALU, PZ_ADR_KOD, PZ_ADR_MIEJSCOWOSC from "
                    + Tgt("Pz") + " where PZ_INDEX > " + std::to_string(maxRequest) + " order by PZ_INDEX"),
              requests);
    EXPECT_EQ(Query("select * from " + Tgt("PzPozycje") + " where PZP_INDEX > " + std::to_string(maxRequestPosition)
                    + " order by PZP_INDEX"),
              positions);
    EXPECT_EQ(Query("select O_INDEX, O_INDEXUSER, O_DATAWPLATY, O_DATADODANIA, O_UWAGI, O_OPERATORID, "
                    "O_FORMAPLATNOSCI, O_KWOTA, O_KWOTADOROZLICZENIA, O_NUMER, O_NUMERTXT from "
                    + Tgt("Oplaty") + " where O_INDEX > " + std::to_string(maxPayment) + " order by O_INDEX"),
              payments);

    // Contracts: each customer's latest by date, keys downwards from the
    // target's lowest.
    std::map<long long, std::vector<std::string>> latest;  // source owner -> contract
    for (const auto& contract : Query("select UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA, UM_OPIS, UM_NUMER, "
                                      "UM_NUMERTXT, UM_INDEXSZABLON, UM_OKRESMIESIECY, UM_TYP from "
                                      + Src("Umowy"))) {
        // The text NULL sorts after any digit, so a missing date would win the comparison below.
        ASSERT_NE(contract[2], "NULL");
        auto& chosen = latest[std::stoll(contract[1])];
        // A first contract finds an empty entry, which must be tested before its date is read. On
        // equal dates the one read first stays.
        if (chosen.empty() || contract[2] > chosen[2])
            chosen = contract;
    }
    Rows contracts;
    long long key = minContract;
    for (const auto& [owner, contract] : latest)
        contracts.push_back({std::to_string(--key), std::to_string(owner + maxUser), contract[2], kTransferredContract,
                             std::to_string(std::stoll(contract[4]) + 2000000000), contract[5] + kTransferredSuffix,
                             "0", contract[7], contract[8]});
    ASSERT_FALSE(contracts.empty());
    // Descending keys bring the rows back in owner order, as they were built.
    EXPECT_EQ(Query("select * from " + Tgt("Umowy") + " where UM_INDEX < " + std::to_string(minContract)
                    + " order by UM_INDEX desc"),
              contracts);

    // The progress line carries one " ." for each mark, so three marks end it with " . . .".
    EXPECT_EQ(view_->LogLines().at(8), kBalancesAndContracts + QString(" .").repeated(marks));
    EXPECT_EQ(view_->LogLines().last(), kMerged);
}

}  // namespace
}  // namespace harvoln::mergetest
