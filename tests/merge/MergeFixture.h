#pragma once
// A source and a target billing database of their own for every test, the
// connection the merge works with, and a headless window.
#include "billing/RawDb.h"
#include "support/TestSupport.h"
#include "dataaccess/Connection.h"
#include "headless/TextLogView.h"
#include "merge/MergeOptions.h"
#include "merge/stages/CustomerBatch.h"

#include <QDate>
#include <QString>
#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harvoln::mergetest {

// Failure messages name a parameter case, not its bytes. A case type in a
// test file's unnamed namespace finds it there through
// "using mergetest::PrintTo;".
template <class Case>
requires requires(const Case& c)
{
    std::string(c.name);
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Rows as texts, NULL as "NULL": easy to write down and to print.
using Rows = std::vector<std::vector<std::string>>;

// The day of the runs whose documents a test checks, given as
// MergeOptions::today: no test straddles midnight. The day before it is in
// another month.
inline const QDate kRunDay{2026, 3, 1};

// Dates as the server shows a DATE column.
std::string DateText(const QDate& date);

// "120.50" -> 12050; amounts are compared in cents, so the expectations do
// not go through floating arithmetic.
long long Cents(const std::string& amount);
std::string Amount(long long cents);

// How far a run shifts the keys of each copied table, and the merge group.
struct CopyShifts {
    long long user;      // U_INDEX and every owner column
    long long number;    // U_NRKLIENTA
    long long device;    // M_INDEX
    long long position;  // UFV_INDEX
    long long note;      // UU_INDEX
    long long group;     // U_GRUPA10 of every copied customer
};

class MergeTest : public test::DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // `db`.table
    std::string Src(const std::string& table) const;
    std::string Tgt(const std::string& table) const;

    void Exec(const std::string& sql);
    Rows Query(const std::string& sql);
    long long Int(const std::string& sql);

    // A customer with name and address fields that tell it apart.
    void AddCustomer(const std::string& database, int index, int number, const std::string& saldo = "0",
                     const std::string& zalegle = "0");

    // Points the run at another target name (the databases are the
    // fixture's to drop either way).
    void SetTargetName(const std::string& name);

    // Runs the merge; the failure it threw, or null.
    std::exception_ptr Run();
    // Runs the merge and fails the test unless it committed.
    void RunOk();

    // The message of a failure (harvoln or standard).
    static std::string MessageOf(const std::exception_ptr& failure);

    std::map<std::string, std::string> Checksums(const std::string& database);

    // The target's copied rows are the source's with the shifts applied,
    // never-named columns included (the expectation is the server's
    // arithmetic over the source).
    void ExpectCopied(const CopyShifts& shifts);

    // For the tests that read what a run leaves in the binary log: the
    // server must write one in statement format, as a server feeding
    // statement-based replicas does. Fills the source and the target with
    // every kind of row a run writes (balances of every case, contracts,
    // documents of the target's own) and more customers than one batch.
    void FillForStatementLog();

    std::string source_;
    std::string target_;
    std::vector<std::string> extraDatabases_;  // also dropped at the end
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<TextLogView> view_;
    // What Run() asks of the merge, and the values of its latest run.
    MergeOptions options_;
    RunState runState_;
};

}  // namespace harvoln::mergetest
