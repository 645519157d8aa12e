#pragma once
// Deterministic generator of billing data, for tests, the
// demo and the benchmark.
//
// GenerateBillingData fills the tables of an existing billing database
// (CreateBillingDatabase makes one) with rows that depend only on the
// options: the same options give the same rows, whatever the tables'
// character set. Rows go in with multi-row INSERTs inside one transaction, so
// 10,000 customers take a few seconds.
//
// What is generated, in this order:
//  * Grupy: `groups` customer groups, keys from firstGroupKey (with gaps).
//  * Userdb: `customers` customers, keys from firstCustomerKey, ascending,
//    with gaps when keyGaps. The customer with ordinal i (0-based, in key
//    order) has U_NRKLIENTA = customerNumberBase + i, U_GRUPA10 one of the
//    generated groups or 0, Polish names and addresses, and balances by
//    BalanceCaseOf(i) (below). The first customer is always
//    "Zażółć-Gęślą Jaźń" living in "ŻÓŁĆ GĘŚLĄ JAŹŃ", so every letter of
//    ąćęłńóśźż and ĄĆĘŁŃÓŚŹŻ occurs even in the smallest database; later
//    customers draw realistic names, streets and towns from lists (only
//    characters that latin2 and cp1250 can hold).
//    The never-named columns U_EMAIL and U_DATAPRZYLACZENIA are filled too
//    (U_DATAPRZYLACZENIA is NULL for some customers).
//  * Mac, UserFvPozycje, UserUwagi: per customer 0..2×average rows (uniform,
//    so the mean is the average rounded to halves), keys ascending from their
//    first key with gaps, owner column = the customer's U_INDEX; never-named
//    columns filled.
//  * Umowy: per customer 0..maxContractsPerCustomer contracts (the first
//    eight customers get 3,0,2,1,0,3,1,2 when the maximum is 3, the rest a
//    uniform count), each with its own UM_DATAZAWARCIA; the contracts of one
//    customer get their keys in shuffled date order, so the most recent one is
//    not always the one with the highest key. UM_NUMER runs from
//    contractNumberBase upward over the table (set it above 147483647 to make
//    UM_NUMER + 2000000000 overflow); UM_NUMERTXT = "UM/<number>/<year>".
//  * Pz with PzPozycje: round(customers × paymentRequestsPerCustomer)
//    existing payment requests, keys from firstPaymentRequestKey with gaps,
//    owners drawn among the customers, 1..3 positions each (amounts add up),
//    issue dates ascending with the key from documentsFrom over documentDays
//    days; the last request alone has the latest issue date (one day after
//    the range). Numbers PZ_NUMER count from 1 in each year (each month when
//    iniNumeracjaMiesieczna is "1"), PZ_NUMERTXT = "<n>/<year>" or
//    "<n>/<month>/<year>"; the copy of the owner's name and address is set.
//  * Oplaty: round(customers × paymentsPerCustomer) existing payments, the
//    same way: keys from firstPaymentKey with gaps, O_DATAWPLATY ascending,
//    O_DATADODANIA 0..2 days later; the last payment alone has the latest
//    O_DATADODANIA. Numbered like Pz by the period of O_DATADODANIA.
//    So the numbering baselines of the merge (highest key minus the number of
//    the latest document) are not trivial.
//  * INI: the row ("NumeracjaMiesieczna", I_OPERATOR 0, iniNumeracjaMiesieczna)
//    when that option has a value (any text: "1", "2", "abc", ""). With
//    iniDecoys also ("NumeracjaMiesieczna", I_OPERATOR 7, "1" unless the
//    option is "1", then "0") and ("NazwaFirmy", 0, ...), which the merge
//    must not read.
//
// Dates are fixed (documentsFrom and fixed offsets), never today's, so the
// data do not change from day to day.
#include <cstdint>
#include <optional>
#include <string>

namespace harvoln::billing {

class RawDb;

// The opening-balance cases of the merge, z = U_SALDOZALEGLE,
// s = U_SALDO. The customer with ordinal i gets case i % kBalanceCaseCount.
// In the first cycle (ordinals 0..7) the amounts are the fixed ones below;
// later cycles draw other amounts of the same kind.
enum class BalanceCase {
    OverdueOnly,           // z > 0, s = -z            (z = 35.20, s = -35.20)
    OverdueAndLargerDebt,  // z > 0, s < -z            (z = 120.50, s = -300.00)
    DebtNotDue,            // z = 0, s < 0             (s = -80.00)
    EqualDebtAndOverdue,   // z = 50, s = -50          (always exactly these)
    Credit,                // z = 0, s > 0             (s = 25.00)
    Zero,                  // z = 0, s = 0
    OverdueAboveDebt,      // z > 0, -z < s < 0        (z = 30.00, s = -10.00)
    OverdueWithCredit,     // z > 0, s > 0             (z = 15.00, s = 5.00)
};
inline constexpr int kBalanceCaseCount = 8;
BalanceCase BalanceCaseOf(int ordinal);
const char* BalanceCaseName(BalanceCase balanceCase);

struct GeneratorOptions {
    std::uint64_t seed = 1;  // same seed and options -> same rows

    // Customers (Userdb).
    int customers = 20;
    int firstCustomerKey = 1;
    int customerNumberBase = 1000;  // U_NRKLIENTA = customerNumberBase + ordinal
    bool keyGaps = true;            // keys of every table now and then skip 1..4 values

    // Customer groups (Grupy), keys from firstGroupKey.
    int groups = 3;
    int firstGroupKey = 1;

    // Rows per customer (averages; each customer gets 0..2×average).
    double devicesPerCustomer = 1.5;    // Mac
    double positionsPerCustomer = 1.0;  // UserFvPozycje
    double notesPerCustomer = 1.0;      // UserUwagi
    int maxContractsPerCustomer = 3;    // Umowy: 0..max per customer
    int firstDeviceKey = 1;
    int firstPositionKey = 1;
    int firstNoteKey = 1;
    int firstContractKey = 1;  // may be negative (a database after a merge)
    int contractNumberBase = 1;

    // Existing documents (0 for none).
    double paymentRequestsPerCustomer = 1.0;  // Pz (with 1..3 PzPozycje each)
    double paymentsPerCustomer = 1.0;         // Oplaty
    int firstPaymentRequestKey = 1;
    int firstPaymentKey = 1;
    std::string documentsFrom = "2022-01-03";  // YYYY-MM-DD, first document date
    int documentDays = 900;                    // documents spread over this many days

    // INI row NumeracjaMiesieczna (I_OPERATOR 0): absent when nullopt.
    std::optional<std::string> iniNumeracjaMiesieczna;
    bool iniDecoys = true;  // other INI rows the merge must not read
};

struct GenerationSummary {
    int customers = 0;
    int groups = 0;
    int devices = 0;
    int positions = 0;
    int notes = 0;
    int contracts = 0;
    int paymentRequests = 0;
    int paymentRequestPositions = 0;
    int payments = 0;
    int iniRows = 0;
    int lastCustomerKey = 0;  // highest U_INDEX written (0 when none)
    int lastCustomerNumber = 0;
};

// Fills the billing database `database` (its tables must exist) over the given
// connection. Rows are added to what the tables hold; keys must not collide.
// Throws std::runtime_error on a server error (nothing is then written).
GenerationSummary GenerateBillingData(RawDb& db, const std::string& database, const GeneratorOptions& options);

}  // namespace harvoln::billing
