// Customers, devices, subscription positions and notes reach the target with
// keys shifted above the target's, in a new customer group.
#include "MergeFixture.h"

#include "merge/RunValues.h"

#include <QTime>

namespace harvoln::mergetest {
namespace {

class BulkCopyTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        if (HasFatalFailure())
            return;
        AddCustomer(source_, 1, 10);
        AddCustomer(source_, 2, 11);
        AddCustomer(source_, 3, 15);
        // The never-named columns are filled so that they can be seen to
        // travel along.
        Exec("insert into " + Src("Mac") + " values (1, 1, '00:11:22:33:44:01', 'router'),"
             " (2, 1, '00:11:22:33:44:02', NULL), (5, 3, '00:11:22:33:44:05', 'ONT')");
        Exec("insert into " + Src("UserFvPozycje") + " values (1, 2, 'Internet 100', 59.99),"
             " (4, 3, 'Telewizja', 30.00)");
        Exec("insert into " + Src("UserUwagi") + " values (7, 1, 'Klient płaci gotówką', '2021-05-06'),"
             " (8, 2, 'VIP', NULL)");
    }
};

TEST_F(BulkCopyTest, EmptyTargetTakesTheSourceKeysUnchanged)
{
    const std::string before = DateText(QDate::currentDate());
    ASSERT_NO_FATAL_FAILURE(RunOk());

    EXPECT_EQ(runState_.OffsetUser, 0);
    ASSERT_EQ(Int("select count(*) from " + Tgt("Grupy")), 1);
    const long long group = Int("select GR_INDEX from " + Tgt("Grupy"));
    EXPECT_EQ(runState_.OffsetGrupy, group);
    ExpectCopied({0, 0, 0, 0, 0, group});
    EXPECT_EQ(Int("select count(*) from " + Tgt("Userdb")), 3);
    EXPECT_EQ(Int("select count(*) from " + Tgt("Mac")), 3);
    EXPECT_EQ(Int("select count(*) from " + Tgt("UserFvPozycje")), 2);
    EXPECT_EQ(Int("select count(*) from " + Tgt("UserUwagi")), 2);

    // "#FUZJA" and the date and time of the run, year first; operator 0.
    const Rows groupRow = Query("select GR_NAZWA, GR_OPERATORID from " + Tgt("Grupy"));
    const std::string name = groupRow.at(0).at(0);
    EXPECT_EQ(groupRow.at(0).at(1), "0");
    ASSERT_EQ(name.size(), std::string("#FUZJAyyyy-MM-dd HH:mm:ss").size()) << name;
    EXPECT_EQ(name.substr(0, 6), "#FUZJA");
    const std::string after = DateText(QDate::currentDate());
    EXPECT_TRUE(name.substr(6, 10) == before || name.substr(6, 10) == after) << name;
    EXPECT_TRUE(QTime::fromString(QString::fromStdString(name.substr(17)), QStringLiteral("HH:mm:ss")).isValid())
        << name;
}

TEST_F(BulkCopyTest, KeysAndNumbersGoAboveTheTargetsOwn)
{
    // Customers 1..500 with numbers up to 7000, and owned rows and groups of
    // the target's own.
    std::string values;
    for (int i = 1; i <= 500; ++i)
        values += (i > 1 ? "," : "") + std::string("(") + std::to_string(i) + ", " + std::to_string(i * 14) + ")";
    Exec("insert into " + Tgt("Userdb") + " (U_INDEX, U_NRKLIENTA) values " + values);
    Exec("insert into " + Tgt("Mac") + " (M_INDEX, M_INDEXUSER) values (900, 1), (20, 2)");
    Exec("insert into " + Tgt("UserFvPozycje") + " (UFV_INDEX, UFV_INDEXUSER) values (1200, 3)");
    Exec("insert into " + Tgt("UserUwagi") + " (UU_INDEX, UU_INDEXUSER) values (50, 4)");
    Exec("insert into " + Tgt("Grupy") + " (GR_INDEX, GR_NAZWA) values (1, 'Stali'), (7, 'Firmy')");
    const Rows targetCustomers = Query("select * from " + Tgt("Userdb") + " order by U_INDEX");

    ASSERT_NO_FATAL_FAILURE(RunOk());

    EXPECT_EQ(runState_.OffsetUser, 500);
    const long long group = Int("select max(GR_INDEX) from " + Tgt("Grupy"));
    EXPECT_EQ(group, 8);
    ExpectCopied({500, 7000, 900, 1200, 50, group});
    // Source customer 1: key 501, number 10 + 7000, its devices at 501.
    EXPECT_EQ(Query("select U_NRKLIENTA, U_GRUPA10 from " + Tgt("Userdb") + " where U_INDEX = 501"),
              (Rows{{"7010", "8"}}));
    EXPECT_EQ(Query("select M_INDEX from " + Tgt("Mac") + " where M_INDEXUSER = 501 order by M_INDEX"),
              (Rows{{"901"}, {"902"}}));
    // The target's own customers are untouched.
    EXPECT_EQ(Query("select * from " + Tgt("Userdb") + " where U_INDEX <= 500 order by U_INDEX"), targetCustomers);
}

}  // namespace
}  // namespace harvoln::mergetest
