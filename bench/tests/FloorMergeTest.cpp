// The floor checked on its own against the merge's written rules, so that a
// difference between the floor and the merge can be laid at the right door.
#include "FloorMerge.h"

#include "support/TestSupport.h"

#include <QDate>

#include <gtest/gtest.h>

namespace harvoln::bench {
namespace {

using billing::RawDb;

// Gives each test two databases of its own. A test fills source and target first, then calls
// RunFloor, then reads the target back; the order matters because the new keys and numbers follow
// from what the target already holds. SQL is written with a "DB." placeholder, so the same text
// can be pointed at either database.
class FloorMergeTest : public test::DatabaseTest {
protected:
    void SetUp() override
    {
        test::DatabaseTest::SetUp();
        // A fatal failure in the base's SetUp only leaves that function, so this one has to ask
        // before it goes on to use the connection.
        if (HasFatalFailure())
            return;  // no server: the test has failed already
        source_ = NewBillingDatabase("cp1250", "hvfloor");
        target_ = NewBillingDatabase("cp1250", "hvfloor");
    }

    void OnSource(const std::string& sql) { db().Exec(Replace(sql, source_)); }
    void OnTarget(const std::string& sql) { db().Exec(Replace(sql, target_)); }
    std::vector<RawDb::Row> Target(const std::string& sql) { return db().Query(Replace(sql, target_)); }

    // Runs the floor's statements one after another in the order they are returned, on the
    // connection the tests read with. The date is handed in from today_, so the expected dates can
    // be worked out from the same value.
    void RunFloor()
    {
        FloorInput input;
        input.source = source_;
        input.target = target_;
        // Read from the source, so the source database has to exist by now.
        input.columns = ReadCopiedColumns(db(), source_);
        input.today = today_;
        input.groupName = "#FUZJA2016-03-21 10:00:00";
        // FloorStatements only builds text; the function passed in lets it quote values by the
        // rules of this connection.
        for (const std::string& sql : FloorStatements(input, [&](const std::string& text) { return db().Quote(text); }))
            db().Exec(sql);
    }

    // "DB." stands for the database.
    static std::string Replace(std::string sql, const std::string& database)
    {
        const std::string quoted = RawDb::QuoteName(database) + ".";
        // The search resumes behind the inserted name. Otherwise a database whose own name
        // contains "DB." would be replaced over and over without end.
        for (std::size_t at = sql.find("DB."); at != std::string::npos; at = sql.find("DB.", at + quoted.size()))
            sql.replace(at, 3, quoted);
        return sql;
    }

    // Gives year-month-day with leading zeros, as in 2016-03-05, the form in which the server
    // returns a date as text.
    static std::string Day(const QDate& date) { return date.toString(Qt::ISODate).toStdString(); }

    // Customers with the balance cases of the rules, a device, and contracts.
    void FillSource()
    {
        // One customer per balance case. Customer 1 owes 300.00, of which 120.50 is overdue, and
        // gets two requests; 2 owes 80.00 with nothing overdue; 3 owes 50.00, all of it overdue; 4
        // has a credit of 25.00 and gets a payment; 5 is even and gets neither.
        OnSource(
            "INSERT INTO DB.Userdb (U_INDEX, U_NRKLIENTA, U_SALDOZALEGLE, U_SALDO, U_NAZWISKO, U_IMIE, U_ADR_KOD)"
            " VALUES (1, 11, 120.50, -300.00, 'Żółć', 'Jan', '00-001'), (2, 12, 0, -80.00, 'B', 'b', ''),"
            " (3, 13, 50.00, -50.00, 'C', 'c', ''), (4, 14, 0, 25.00, 'D', 'd', ''), (5, 15, 0, 0, 'E', 'e', '')");
        // The second device belongs to customer 5, not 2, so a mix-up of device keys and customer
        // keys would show.
        OnSource("INSERT INTO DB.Mac (M_INDEX, M_INDEXUSER, M_MAC) VALUES (1, 1, 'aa'), (2, 5, 'bb')");
        // Customer 1 has three contracts, the latest by date is not the
        // highest key; customer 4 has one.
        OnSource(
            "INSERT INTO DB.Umowy (UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA, UM_OPIS, UM_NUMER, UM_NUMERTXT,"
            " UM_INDEXSZABLON, UM_TYP) VALUES (1, 1, '2016-01-01', 'x', 7, 'UM/7', 3, 'net'),"
            " (2, 1, '2014-01-01', 'y', 8, 'UM/8', 3, NULL), (3, 1, '2015-01-01', 'z', 9, 'UM/9', 3, NULL),"
            " (4, 4, '2013-05-05', 'w', 10, 'UM/10', 2, 'tv')");
    }

    // Read once per test, so that a test running past midnight still compares against the date it
    // gave the floor.
    QDate today_ = QDate::currentDate();
    std::string source_;
    std::string target_;
};

// The target holds rows already, so everything copied has to move clear of them: keys of
// customers, groups and devices go above the highest one present, contracts go below the lowest,
// and document numbers continue the existing series.
TEST_F(FloorMergeTest, WritesWhatTheRulesSay)
{
    FillSource();
    // The highest values count, not the number of rows: customer keys move up by 500 and customer
    // numbers by 7000, so customer 1 with number 11 becomes 501 with number 7011.
    OnTarget("INSERT INTO DB.Userdb (U_INDEX, U_NRKLIENTA) VALUES (1, 10), (500, 7000)");
    OnTarget("INSERT INTO DB.Grupy (GR_INDEX, GR_NAZWA) VALUES (3, 'stara')");
    // Device keys move up by 40, while the customer a device points to moves by the customers'
    // 500.
    OnTarget("INSERT INTO DB.Mac (M_INDEX, M_INDEXUSER) VALUES (40, 1)");
    // The lowest key, 20, is where the copied contracts count down from: 19 for customer 1 and 18
    // for customer 4. The 25 is there to show that the highest key plays no part.
    OnTarget("INSERT INTO DB.Umowy (UM_INDEX, UM_INDEXUSER) VALUES (20, 1), (25, 500)");
    // Latest request by issue date has number 45, highest key 900.
    OnTarget(
        "INSERT INTO DB.Pz (PZ_INDEX, PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_NUMER) VALUES"
        " (899, 1, '2016-03-05', 45), (900, 1, '2016-03-01', 50)");
    // Latest payment by date added has number 45, highest key 900.
    OnTarget(
        "INSERT INTO DB.Oplaty (O_INDEX, O_INDEXUSER, O_DATADODANIA, O_NUMER) VALUES"
        " (899, 1, '2016-03-11', 45), (900, 1, '2016-03-10', 46)");
    // The row of operator 0 asks for monthly numbering and the row of operator 7 denies it. The
    // expected numbers carry a month, so the row of operator 0 has to win.
    OnTarget(
        "INSERT INTO DB.INI (I_IDENT, I_OPERATOR, I_VALUE) VALUES ('NumeracjaMiesieczna', 0, '1'),"
        " ('NumeracjaMiesieczna', 7, '0')");
    RunFloor();

    // Month and year without leading zeros: number 46 in March 2016 reads 46/3/2016.
    const std::string sfx = "/" + std::to_string(today_.month()) + "/" + std::to_string(today_.year());
    const std::string today = Day(today_);
    const std::string yesterday = Day(today_.addDays(-1));
    // Requests that aren't overdue fall due 21 days after the run.
    const std::string due = Day(today_.addDays(21));

    EXPECT_EQ(Target("SELECT GR_INDEX, GR_OPERATORID FROM DB.Grupy WHERE GR_INDEX > 3"),
              (std::vector<RawDb::Row>{{"4", "0"}}));
    // The surname also checks that Polish letters come through the copy unharmed.
    EXPECT_EQ(Target("SELECT U_INDEX, U_NRKLIENTA, U_GRUPA10, U_NAZWISKO FROM DB.Userdb WHERE U_INDEX > 500 LIMIT 1"),
              (std::vector<RawDb::Row>{{"501", "7011", "4", "Żółć"}}));
    EXPECT_EQ(Target("SELECT M_INDEX, M_INDEXUSER, M_MAC FROM DB.Mac WHERE M_INDEX > 40"),
              (std::vector<RawDb::Row>{{"41", "501", "aa"}, {"42", "505", "bb"}}));

    // Requests by customer, the overdue one first; numbers continue 45.
    EXPECT_EQ(Target("SELECT PZ_INDEX, PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_DATAPLATNOSCI, PZ_KWOTADOZAPLATY,"
                     " PZ_KWOTADOROZLICZENIA, PZ_SUMABRUTTO, PZ_KWOTAWPLACONA, PZ_NUMER, PZ_NUMERTXT, PZ_UWAGI,"
                     " PZ_FORMAPLATNOSCI, PZ_NAZWISKO, PZ_ADR_KOD FROM DB.Pz WHERE PZ_INDEX > 900 ORDER BY PZ_INDEX"),
              (std::vector<RawDb::Row>{{"901", "501", yesterday, yesterday, "120.50", "120.50", "120.50", "0.00", "46",
                                        "46" + sfx, "Bilans otwarcia z połączenia baz", "przelew", "Żółć", "00-001"},
                                       {"902", "501", today, due, "179.50", "179.50", "179.50", "0.00", "47",
                                        "47" + sfx, "Bilans otwarcia z połączenia baz", "przelew", "Żółć", "00-001"},
                                       {"903", "502", today, due, "80.00", "80.00", "80.00", "0.00", "48", "48" + sfx,
                                        "Bilans otwarcia z połączenia baz", "przelew", "B", ""},
                                       {"904", "503", yesterday, yesterday, "50.00", "50.00", "50.00", "0.00", "49",
                                        "49" + sfx, "Bilans otwarcia z połączenia baz", "przelew", "C", ""}}));
    // Each request gets exactly one item, tied to it by PZP_INDEXPZ and carrying its full amount.
    // For customer 1 the amounts are 120.50 and 300.00 - 120.50 = 179.50.
    EXPECT_EQ(
        Target("SELECT PZP_INDEXPZ, PZP_NAZWAUSLUGI, PZP_ILOSC, PZP_JEDNMIARY, PZP_SYMBOL, PZP_WARTOSCBRUTTO,"
               " PZP_CENABRUTTO FROM DB.PzPozycje ORDER BY PZP_INDEX"),
        (std::vector<RawDb::Row>{{"901", "Bilans otwarcia z połączenia baz", "1.00", "szt.", "BO", "120.50", "120.50"},
                                 {"902", "Bilans otwarcia z połączenia baz", "1.00", "szt.", "BO", "179.50", "179.50"},
                                 {"903", "Bilans otwarcia z połączenia baz", "1.00", "szt.", "BO", "80.00", "80.00"},
                                 {"904", "Bilans otwarcia z połączenia baz", "1.00", "szt.", "BO", "50.00", "50.00"}}));

    // The credit: a payment, numbered after the latest by date added.
    EXPECT_EQ(Target("SELECT O_INDEX, O_INDEXUSER, O_DATAWPLATY, O_DATADODANIA, O_KWOTA, O_KWOTADOROZLICZENIA,"
                     " O_NUMER, O_NUMERTXT, O_UWAGI, O_FORMAPLATNOSCI FROM DB.Oplaty WHERE O_INDEX > 900"),
              (std::vector<RawDb::Row>{{"901", "504", today, today, "25.00", "25.00", "46", "46" + sfx,
                                        "Bilans otwarcia z połączenia baz", "przelew"}}));

    // Latest contracts below the lowest key, in customer order.
    EXPECT_EQ(Target("SELECT UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA, UM_OPIS, UM_NUMER, UM_NUMERTXT, UM_INDEXSZABLON,"
                     " UM_TYP FROM DB.Umowy WHERE UM_INDEX < 20 ORDER BY UM_INDEX DESC"),
              (std::vector<RawDb::Row>{
                  {"19", "501", "2016-01-01", "Przeniesiona z bilansem otwarcia z HARVOLN - bez możliwości edycji",
                   "2000000007", "UM/7 (HARVOLN)", "0", "net"},
                  {"18", "504", "2013-05-05", "Przeniesiona z bilansem otwarcia z HARVOLN - bez możliwości edycji",
                   "2000000010", "UM/10 (HARVOLN)", "0", "tv"}}));
}

// With no rows to avoid, the shift is zero and the copied customers and devices keep their keys.
// The test adds no numbering setting either, which selects numbers by year.
TEST_F(FloorMergeTest, EmptyTargetKeepsKeysAndNumbersYearly)
{
    FillSource();
    RunFloor();
    const std::string sfx = "/" + std::to_string(today_.year());

    EXPECT_EQ(Target("SELECT U_INDEX, U_NRKLIENTA, U_GRUPA10 FROM DB.Userdb ORDER BY U_INDEX LIMIT 2"),
              (std::vector<RawDb::Row>{{"1", "11", "1"}, {"2", "12", "1"}}));
    EXPECT_EQ(Target("SELECT M_INDEX, M_INDEXUSER FROM DB.Mac ORDER BY M_INDEX"),
              (std::vector<RawDb::Row>{{"1", "1"}, {"2", "5"}}));
    // The same four requests as in the filled target, now with keys and numbers both starting at
    // 1.
    EXPECT_EQ(Target("SELECT PZ_INDEX, PZ_NUMER, PZ_NUMERTXT FROM DB.Pz ORDER BY PZ_INDEX"),
              (std::vector<RawDb::Row>{
                  {"1", "1", "1" + sfx}, {"2", "2", "2" + sfx}, {"3", "3", "3" + sfx}, {"4", "4", "4" + sfx}}));
    EXPECT_EQ(Target("SELECT O_INDEX, O_NUMER, O_NUMERTXT FROM DB.Oplaty"),
              (std::vector<RawDb::Row>{{"1", "1", "1" + sfx}}));
    // With no contract present, the count down starts from 0, so the copied contracts get negative
    // keys: -1 for customer 1 and -2 for customer 4.
    EXPECT_EQ(Target("SELECT UM_INDEX, UM_INDEXUSER FROM DB.Umowy ORDER BY UM_INDEX DESC"),
              (std::vector<RawDb::Row>{{"-1", "1"}, {"-2", "4"}}));
}

}  // namespace
}  // namespace harvoln::bench
