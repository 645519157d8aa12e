/*
 * Gives each merge test a fresh source and target database, runs the merge over a real connection
 * and turns the outcome into values a test can compare. SetUp creates the databases first, because
 * the settings handed to the log view carry their names. Run then passes that view and the test's
 * options to the merge, while queries and checksums go through the separate db() session. A suite
 * with a SetUp of its own calls this one first and stops on a fatal failure, since the view may
 * not exist then.
 */
#include "MergeFixture.h"

#include "billing/Generator.h"

#include "dataaccess/Exceptions.h"
#include "merge/MergeRun.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"
#include "support/ProgramTexts.h"

#include <cstdlib>
#include <stdexcept>

namespace harvoln::mergetest {

using billing::RawDb;

// An invalid date gives an empty string, because QDate::toString does.
std::string DateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// Works on the digits as text, so no rounding enters: "-120.50" gives 120 * 100 + 50 and then the
// sign, -12050. Text without a digit before the point, the empty string included, makes std::stoll
// throw.
long long Cents(const std::string& amount)
{
    // The sign is taken off first and put back last; parsed with the whole part, "-0.50" would
    // lose it, as -0 is 0.
    const bool negative = !amount.empty() && amount[0] == '-';
    const std::string digits = negative ? amount.substr(1) : amount;
    const auto point = digits.find('.');
    long long cents = std::stoll(digits.substr(0, point)) * 100;
    if (point != std::string::npos) {
        // Padding with zeros makes one decimal count as tenths: "5.1" gives "100", cut to "10".
        // Decimals after the second are cut off, not rounded.
        std::string fraction = digits.substr(point + 1) + "00";
        cents += std::stoll(fraction.substr(0, 2));
    }
    return negative ? -cents : cents;
}

// Reverse of Cents with two decimals at all times: -5 has magnitude 5, whole part 0 and fraction
// 5, which gives "-0.05". The sign is written apart because the whole part may be 0.
std::string Amount(long long cents)
{
    const bool negative = cents < 0;
    const long long magnitude = negative ? -cents : cents;
    const long long fraction = magnitude % 100;
    return (negative ? "-" : "") + std::to_string(magnitude / 100) + (fraction < 10 ? ".0" : ".")
           + std::to_string(fraction);
}

void MergeTest::SetUp()
{
    DatabaseTest::SetUp();
    if (HasFatalFailure())
        return;
    source_ = NewBillingDatabase("utf8mb4", "hm_src");
    target_ = NewBillingDatabase("utf8mb4", "hm_tgt");

    // The name turns up in the merge's error messages, and tests compare it there ("SqlHelpers ->
    // Database1.ExecQuery").
    connection_ = std::make_unique<Connection>(QStringLiteral("Database1"));
    // Dc1 is a plain global pointer; connection_ keeps the ownership, so TearDown clears Dc1
    // before it destroys the connection.
    Dc1 = connection_.get();

    const RawDb::Options& options = this->options();
    ConnectionSettings settings;
    settings.server = QString::fromStdString(options.host);
    settings.port = QString::number(options.port);
    settings.source = QString::fromStdString(source_);
    settings.user = QString::fromStdString(options.user);
    settings.password = QString::fromStdString(options.password);
    settings.target = QString::fromStdString(target_);
    view_ = std::make_unique<TextLogView>(settings);
}

void MergeTest::TearDown()
{
    // The connection goes first: its transaction and temporary tables would
    // hold locks on the databases.
    Dc1 = nullptr;
    Database = nullptr;
    connection_.reset();
    for (const std::string& name : extraDatabases_)
        billing::DropDatabase(db(), name);
    DatabaseTest::TearDown();
}

// Only the database name is quoted; the table goes into the statement as given.
std::string MergeTest::Src(const std::string& table) const
{
    return RawDb::QuoteName(source_) + "." + table;
}

std::string MergeTest::Tgt(const std::string& table) const
{
    return RawDb::QuoteName(target_) + "." + table;
}

void MergeTest::Exec(const std::string& sql)
{
    db().Exec(sql);
}

// A NULL and a column holding the text NULL look the same in the result. Rows keep the server's
// order, so a comparison of several rows needs an order by.
Rows MergeTest::Query(const std::string& sql)
{
    Rows rows;
    for (const RawDb::Row& row : db().Query(sql)) {
        std::vector<std::string> texts;
        for (const auto& value : row)
            texts.push_back(value ? *value : "NULL");
        rows.push_back(std::move(texts));
    }
    return rows;
}

long long MergeTest::Int(const std::string& sql)
{
    return db().ScalarInt(sql);
}

// The amounts go in unquoted, as SQL numbers, and the texts are built from the index: 8 gives flat
// '1' and code '00-108'. Flat and code repeat for higher indexes, the names do not. The Polish
// letters let a copy with a wrong character set show up.
void MergeTest::AddCustomer(const std::string& database, int index, int number, const std::string& saldo,
                            const std::string& zalegle)
{
    const std::string i = std::to_string(index);
    Exec("insert into " + RawDb::QuoteName(database) + ".Userdb (U_INDEX, U_NRKLIENTA, U_GRUPA10, U_SALDO, "
         "U_SALDOZALEGLE, U_NAZWISKO, U_IMIE, U_ADR_ULICA, U_ADR_NRDOMU, U_ADR_NRLOKALU, U_ADR_KOD, "
         "U_ADR_MIEJSCOWOSC, U_EMAIL, U_DATAPRZYLACZENIA) values (" + i + ", " + std::to_string(number) + ", 0, "
         + saldo + ", " + zalegle + ", 'Żółkiewski " + i + "', 'Jan " + i + "', 'Łąkowa " + i + "', '" + i
         + "a', '" + std::to_string(index % 7) + "', '00-" + std::to_string(100 + index % 900) + "', 'Łódź "
         + i + "', 'k" + i + "@example.pl', '2020-01-02')");
}

// target_ stays as it is, so Tgt() and Checksums(target_) still mean the fixture's own database
// after this.
void MergeTest::SetTargetName(const std::string& name)
{
    ConnectionSettings settings = view_->Settings();
    settings.target = QString::fromStdString(name);
    view_->SetSettings(settings);
}

std::exception_ptr MergeTest::Run()
{
    try {
        // The state pointer is set on a copy, so options_ holds just what the test chose, and
        // runState_ can be read after the run.
        MergeOptions options = options_;
        options.state = &runState_;
        RunMerge(*view_, options);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void MergeTest::RunOk()
{
    const std::exception_ptr failure = Run();
    ASSERT_FALSE(failure) << "the merge failed: " << MessageOf(failure) << "\nlog:\n" << view_->LogText().toStdString();
    // A failed set-up ends the run quietly; the log tells.
    const QStringList lines = view_->LogLines();
    // The empty check comes first because last() must not be called on an empty list. The
    // assertion ends only this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(!lines.isEmpty() && lines.last() == test::texts::kMerged) << "the merge did not go through; log:\n"
                                                                          << view_->LogText().toStdString();
}

std::string MergeTest::MessageOf(const std::exception_ptr& failure)
{
    // Rethrowing a null exception_ptr is undefined, so no failure gives an empty text.
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return e.Message().toStdString();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "(unknown failure)";
    }
}

// Rows above a shift count as the copied ones, so the target's own keys must not exceed it: with a
// user shift of 3, source customer 1 is expected as 4. Both sides are sorted by key to pair the
// rows.
void MergeTest::ExpectCopied(const CopyShifts& shifts)
{
    const std::string u = std::to_string(shifts.user);
    EXPECT_EQ(Query("select U_INDEX, U_NRKLIENTA, U_GRUPA10, U_SALDO, U_SALDOZALEGLE, U_NAZWISKO, U_IMIE, "
                    "U_ADR_ULICA, U_ADR_NRDOMU, U_ADR_NRLOKALU, U_ADR_KOD, U_ADR_MIEJSCOWOSC, U_EMAIL, "
                    "U_DATAPRZYLACZENIA from "
                    + Tgt("Userdb") + " where U_INDEX > " + u + " order by U_INDEX"),
              Query("select U_INDEX + " + u + ", U_NRKLIENTA + " + std::to_string(shifts.number) + ", "
                    + std::to_string(shifts.group)
                    + ", U_SALDO, U_SALDOZALEGLE, U_NAZWISKO, U_IMIE, U_ADR_ULICA, "
                      "U_ADR_NRDOMU, U_ADR_NRLOKALU, U_ADR_KOD, U_ADR_MIEJSCOWOSC, U_EMAIL, U_DATAPRZYLACZENIA "
                      "from "
                    + Src("Userdb") + " order by U_INDEX"));
    // select * takes the target's columns in table order, so a column added to the table fails
    // this check until the source side lists it too.
    EXPECT_EQ(Query("select * from " + Tgt("Mac") + " where M_INDEX > " + std::to_string(shifts.device)
                    + " order by M_INDEX"),
              Query("select M_INDEX + " + std::to_string(shifts.device) + ", M_INDEXUSER + " + u
                    + ", M_MAC, M_OPIS from " + Src("Mac") + " order by M_INDEX"));
    EXPECT_EQ(Query("select * from " + Tgt("UserFvPozycje") + " where UFV_INDEX > " + std::to_string(shifts.position)
                    + " order by UFV_INDEX"),
              Query("select UFV_INDEX + " + std::to_string(shifts.position) + ", UFV_INDEXUSER + " + u
                    + ", UFV_NAZWA, UFV_CENABRUTTO from " + Src("UserFvPozycje") + " order by UFV_INDEX"));
    EXPECT_EQ(Query("select * from " + Tgt("UserUwagi") + " where UU_INDEX > " + std::to_string(shifts.note)
                    + " order by UU_INDEX"),
              Query("select UU_INDEX + " + std::to_string(shifts.note) + ", UU_INDEXUSER + " + u
                    + ", UU_TRESC, UU_DATA from " + Src("UserUwagi") + " order by UU_INDEX"));
}

void MergeTest::FillForStatementLog()
{
    // A fatal failure here returns before any data is generated, so the caller has to check for it
    // before it runs the merge.
    ASSERT_EQ(Query("select @@log_bin, @@binlog_format"), (Rows{{"1", "STATEMENT"}}))
        << "the test server must write a binary log in statement format (scripts/test starts it so)";
    billing::GeneratorOptions source;
    source.customers = kBatchCustomers + 200;
    billing::GenerateBillingData(db(), source_, source);
    billing::GeneratorOptions target;
    target.seed = 5;
    target.customers = 30;
    target.iniNumeracjaMiesieczna = "1";
    billing::GenerateBillingData(db(), target_, target);
}

std::map<std::string, std::string> MergeTest::Checksums(const std::string& database)
{
    return billing::TableChecksums(db(), database);
}

}  // namespace harvoln::mergetest
