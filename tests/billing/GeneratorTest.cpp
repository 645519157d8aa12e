// The data generator (billing/Generator.h) on the private server.
#include "billing/Generator.h"
#include "billing/RawDb.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using harvoln::billing::BalanceCase;
using harvoln::billing::BalanceCaseName;
using harvoln::billing::BalanceCaseOf;
using harvoln::billing::GenerateBillingData;
using harvoln::billing::GeneratorOptions;
using harvoln::billing::TableChecksums;

class GeneratorTest : public harvoln::test::DatabaseTest {};

// The numbers here are what the tests below check against: 60 customers, keys from 37, customer
// numbers from 5000, payment requests from 300 and payments from 900. Callers vary just the seed.
GeneratorOptions SmallOptions(std::uint64_t seed)
{
    GeneratorOptions options;
    options.seed = seed;
    options.customers = 60;
    options.firstCustomerKey = 37;
    options.customerNumberBase = 5000;
    options.firstContractKey = 11;
    options.firstPaymentRequestKey = 300;
    options.firstPaymentKey = 900;
    options.iniNumeracjaMiesieczna = "1";
    return options;
}

TEST_F(GeneratorTest, FillsUtf8mb4AndLatin2DatabasesWithTheSameRows)
{
    const std::string unicode = NewBillingDatabase("utf8mb4", "gen_u");
    const std::string latin2 = NewBillingDatabase("latin2", "gen_l");
    // The same seed on both sides; the character set of the tables is the one thing that differs.
    const auto a = GenerateBillingData(db(), unicode, SmallOptions(7));
    const auto b = GenerateBillingData(db(), latin2, SmallOptions(7));
    EXPECT_EQ(a.customers, 60);
    EXPECT_EQ(b.devices, a.devices);
    const auto sumsUnicode = TableChecksums(db(), unicode);
    const auto sumsLatin2 = TableChecksums(db(), latin2);
    EXPECT_EQ(sumsUnicode.size(), 10u);
    // The Polish letters are stored as different bytes in the two databases, so equal sums mean
    // that the sums follow the text and not its encoding.
    EXPECT_EQ(sumsUnicode, sumsLatin2);
    for (const auto& [table, sum] : sumsUnicode) {
        // Empty tables would have equal sums too. The sum's text begins with the row count, and
        // rfind from position 0 matches at the start alone.
        EXPECT_EQ(sum.rfind("rows=0 ", 0), std::string::npos) << table << " is empty";
    }
}

TEST_F(GeneratorTest, IsDeterministic)
{
    const std::string first = NewBillingDatabase("utf8mb4", "gen_a");
    const std::string second = NewBillingDatabase("utf8mb4", "gen_b");
    const std::string other = NewBillingDatabase("utf8mb4", "gen_c");
    GenerateBillingData(db(), first, SmallOptions(11));
    GenerateBillingData(db(), second, SmallOptions(11));
    // Another seed must give other rows, or equal sums for equal seeds would prove little.
    GenerateBillingData(db(), other, SmallOptions(12));
    const auto sums = TableChecksums(db(), first);
    EXPECT_EQ(sums, TableChecksums(db(), second));
    const auto sumsOther = TableChecksums(db(), other);
    EXPECT_NE(sums.at("Userdb"), sumsOther.at("Userdb"));
    EXPECT_NE(sums.at("Mac"), sumsOther.at("Mac"));

    // Any change of a row changes the table's checksum.
    db().Exec("UPDATE " + Name(second) + ".Mac SET M_MAC='02:00:00:00:00:01' ORDER BY M_INDEX DESC LIMIT 1");
    // The changed row is the last by key, so a sum that stopped early would miss it.
    EXPECT_NE(TableChecksums(db(), second).at("Mac"), sums.at("Mac"));
}

// Reads the customers in key order and checks the balances of customer i, counted from 0, against
// the case that BalanceCaseOf gives for i. The later queries check how contracts, devices, notes
// and documents are spread over those customers.
TEST_F(GeneratorTest, CoversEveryOpeningBalanceCaseAndPolishLetter)
{
    const std::string database = NewBillingDatabase("latin2", "gen_cases");
    const auto options = SmallOptions(3);
    const auto summary = GenerateBillingData(db(), database, options);
    // The balances come multiplied by 100, so 120.50 arrives as "12050.00", the form compared
    // further down. CONCAT_WS skips null columns, so a missing name part does not turn the whole
    // text into null.
    const auto rows = db().Query(
        "SELECT U_INDEX, U_NRKLIENTA, U_SALDOZALEGLE*100, U_SALDO*100, "
        "CONCAT_WS('|', U_NAZWISKO, U_IMIE, U_ADR_ULICA, U_ADR_MIEJSCOWOSC) FROM "
        + Name(database) + ".Userdb ORDER BY U_INDEX");
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(*rows.front()[0], "37");
    EXPECT_EQ(std::stoi(*rows.back()[0]), summary.lastCustomerKey);
    // Without gaps, 60 keys from 37 would end at exactly 96.
    EXPECT_GT(summary.lastCustomerKey, 37 + 59) << "keys have gaps";
    std::set<std::string> seen;
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Unlike the keys, the customer numbers run on without gaps, from 5000 to 5059.
        EXPECT_EQ(std::stoi(*rows[i][1]), 5000 + static_cast<int>(i));
        // Rounded to whole hundredths, so the cases can be compared exactly. z is the overdue
        // amount and s the balance, where a debt is negative.
        const long z = std::lround(std::stod(*rows[i][2]));
        const long s = std::lround(std::stod(*rows[i][3]));
        const BalanceCase expected = BalanceCaseOf(static_cast<int>(i));
        // Stays false for a case the switch does not list, so a new case fails here until its rule
        // is added.
        bool matches = false;
        switch (expected) {
            case BalanceCase::OverdueOnly:
                matches = z > 0 && s == -z;
                break;
            case BalanceCase::OverdueAndLargerDebt:
                matches = z > 0 && s < -z;
                break;
            case BalanceCase::DebtNotDue:
                matches = z == 0 && s < 0;
                break;
            case BalanceCase::EqualDebtAndOverdue:
                // These amounts would also pass the rule of OverdueOnly; the fixed 50.00 is what
                // tells this case apart.
                matches = z == 5000 && s == -5000;
                break;
            case BalanceCase::Credit:
                matches = z == 0 && s > 0;
                break;
            case BalanceCase::Zero:
                matches = z == 0 && s == 0;
                break;
            case BalanceCase::OverdueAboveDebt:
                // The debt is smaller than the overdue amount: with z = 10000 and s = -4000, s
                // lies between -z and 0.
                matches = z > 0 && s < 0 && s > -z;
                break;
            case BalanceCase::OverdueWithCredit:
                matches = z > 0 && s > 0;
                break;
        }
        EXPECT_TRUE(matches) << "customer " << i << " " << BalanceCaseName(expected) << " z=" << z << " s=" << s;
        seen.insert(BalanceCaseName(expected));
        text += *rows[i][4];
    }
    // Eight different names, one for each case in the switch, so none was left out among the 60
    // customers.
    EXPECT_EQ(seen.size(), 8u);
    // The opening-balance examples of the merge, exactly.
    EXPECT_EQ(*rows[1][2], "12050.00");
    // Customer 1 owes 300.00, of which 120.50 is overdue.
    EXPECT_EQ(*rows[1][3], "-30000.00");
    EXPECT_EQ(*rows[2][3], "-8000.00");
    EXPECT_EQ(*rows[4][3], "2500.00");
    for (const char* letter :
         {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż", "Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż"}) {
        // One customer need not have all the letters; the search runs over the joined texts of all
        // 60. The tables are latin2, so a hit also shows that the letter survived being stored
        // there.
        EXPECT_NE(text.find(letter), std::string::npos) << letter;
    }

    const std::string d = Name(database) + ".";
    // Devices, positions and notes belong to generated customers, 0..several each.
    for (const auto& [table, owner] : std::vector<std::pair<std::string, std::string>>{
             {"Mac", "M_INDEXUSER"}, {"UserFvPozycje", "UFV_INDEXUSER"}, {"UserUwagi", "UU_INDEXUSER"}}) {
        EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + d + table + " WHERE " + owner
                                 + " NOT IN (SELECT U_INDEX FROM " + d + "Userdb)"),
                  0)
            << table;
        // A null owner in the table would make NOT IN null for the customers without rows, and the
        // count would drop to 0.
        EXPECT_GT(db().ScalarInt("SELECT COUNT(*) FROM " + d + "Userdb WHERE U_INDEX NOT IN (SELECT " + owner + " FROM "
                                 + d + table + ")"),
                  0)
            << "some customer has no rows in " << table;
        EXPECT_GE(
            db().ScalarInt("SELECT MAX(c) FROM (SELECT COUNT(*) c FROM " + d + table + " GROUP BY " + owner + ") x"), 2)
            << table;
    }
    // Contracts: 0..3 per customer, every customer's dates distinct.
    EXPECT_EQ(db().ScalarInt("SELECT MAX(c) FROM (SELECT COUNT(*) c FROM " + d + "Umowy GROUP BY UM_INDEXUSER) x"), 3);
    // Compares the number of contracts with the number of different dates per customer: three
    // contracts on two dates give 3 <> 2 and are counted.
    EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM (SELECT UM_INDEXUSER FROM " + d
                             + "Umowy GROUP BY UM_INDEXUSER HAVING COUNT(*) <> COUNT(DISTINCT UM_DATAZAWARCIA)) x"),
              0);
    // The lower end of the range: at least one customer has no contract.
    EXPECT_GT(db().ScalarInt("SELECT COUNT(*) FROM " + d + "Userdb WHERE U_INDEX NOT IN (SELECT UM_INDEXUSER FROM " + d
                             + "Umowy)"),
              0);
    // Some customer's latest contract is not its highest key.
    EXPECT_GT(db().ScalarInt("SELECT COUNT(*) FROM " + d
                             + "Umowy u WHERE u.UM_DATAZAWARCIA = (SELECT "
                               "MAX(UM_DATAZAWARCIA) FROM "
                             + d
                             + "Umowy WHERE UM_INDEXUSER=u.UM_INDEXUSER) AND "
                               "u.UM_INDEX < (SELECT MAX(UM_INDEX) FROM "
                             + d + "Umowy WHERE UM_INDEXUSER=u.UM_INDEXUSER)"),
              0);

    // Existing documents: every request has positions adding up to its amount;
    // the latest request and payment are unique and the numbering baselines
    // (highest key minus the latest number) are not trivial.
    EXPECT_EQ(summary.paymentRequests, 60);
    EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + d
                             + "Pz p WHERE PZ_KWOTADOZAPLATY <> (SELECT SUM(PZP_WARTOSCBRUTTO) "
                               "FROM "
                             + d + "PzPozycje WHERE PZP_INDEXPZ=p.PZ_INDEX)"),
              0);
    // Two requests sharing the latest date would leave it open which one the "order by ... limit
    // 1" below returns.
    EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + d
                             + "Pz WHERE PZ_DATAWYSTAWIENIA=(SELECT MAX(PZ_DATAWYSTAWIENIA) FROM " + d + "Pz)"),
              1);
    EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + d + "Oplaty WHERE O_DATADODANIA=(SELECT MAX(O_DATADODANIA) FROM "
                             + d + "Oplaty)"),
              1);
    // With keys from 300 and unbroken numbers from 1, the difference would stay at 299. More than
    // 300 therefore needs gaps in the keys or numbers that start again.
    const auto pzBaseline =
        db().ScalarInt("select coalesce(max(PZ_INDEX), 0) from " + d + "Pz")
        - db().ScalarInt("select coalesce(PZ_NUMER, 0) from " + d + "Pz order by PZ_DATAWYSTAWIENIA DESC limit 1");
    const auto paymentBaseline =
        db().ScalarInt("select coalesce(max(O_INDEX), 0) from " + d + "Oplaty")
        - db().ScalarInt("select coalesce(O_NUMER, 0) from " + d + "Oplaty order by O_DATADODANIA DESC limit 1");
    EXPECT_GT(pzBaseline, 300);
    EXPECT_GT(paymentBaseline, 900);
    // Monthly numbering: the number text carries month and year.
    EXPECT_EQ(*db().Scalar("SELECT PZ_NUMERTXT FROM " + d + "Pz ORDER BY PZ_INDEX LIMIT 1"), "1/1/2022");
    EXPECT_EQ(
        *db().Scalar("SELECT I_VALUE FROM " + d + "INI WHERE I_OPERATOR=0 AND I_IDENT LIKE 'NumeracjaMiesieczna'"),
        "1");
}

TEST_F(GeneratorTest, LeavesOutWhatIsNotAskedFor)
{
    const std::string database = NewBillingDatabase("utf8mb4", "gen_empty");
    GeneratorOptions options;
    options.customers = 10;
    // Without gaps the keys of 10 customers run from 1 to 10, so the highest key equals the count.
    options.keyGaps = false;
    options.paymentRequestsPerCustomer = 0;
    options.paymentsPerCustomer = 0;
    options.iniDecoys = false;
    GenerateBillingData(db(), database, options);
    const std::string d = Name(database) + ".";
    EXPECT_EQ(db().ScalarInt("SELECT MAX(U_INDEX) FROM " + d + "Userdb"), 10);
    EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + d + "Pz"), 0);
    EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + d + "Oplaty"), 0);
    // With the decoys off and no monthly numbering value set in the options, no INI row is
    // expected.
    EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + d + "INI"), 0);
}

// How fast is the benchmark's to tell (its "generated" line): a shared
// machine makes a poor clock.
TEST_F(GeneratorTest, TenThousandCustomers)
{
    const std::string database = NewBillingDatabase("utf8mb4", "gen_big");
    GeneratorOptions options;
    options.customers = 10000;
    const auto summary = GenerateBillingData(db(), database, options);
    // The generator's own count and the rows the server holds are checked separately, since a
    // summary alone would not show lost rows.
    EXPECT_EQ(summary.customers, 10000);
    EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + Name(database) + ".Userdb"), 10000);
}

}  // namespace
