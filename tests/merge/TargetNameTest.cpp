// Unusual target names: the source itself, and a name that needs quoting.
#include "MergeFixture.h"
#include "support/ProgramTexts.h"

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

class TargetNameTest : public MergeTest {};

TEST_F(TargetNameTest, SourceAsTargetDuplicatesItsCustomers)
{
    AddCustomer(source_, 1, 10, "-10.00", "0.00");
    AddCustomer(source_, 2, 11, "7.00", "0.00");
    AddCustomer(source_, 3, 12, "-4.00", "4.00");
    Exec("insert into " + Src("Mac") + " (M_INDEX, M_INDEXUSER) values (1, 1)");
    Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA, UM_NUMER, UM_NUMERTXT) values "
         "(5, 1, '2020-01-01', 20, 'U/20'), (6, 1, '2021-01-01', 21, 'U/21'), (7, 3, '2019-01-01', 22, 'U/22')");
    const Rows originals = Query("select * from " + Src("Userdb") + " order by U_INDEX");
    SetTargetName(source_);

    ASSERT_NO_FATAL_FAILURE(RunOk());

    // Duplicates under keys and numbers above the originals', in the group.
    EXPECT_EQ(Query("select * from " + Src("Userdb") + " where U_INDEX <= 3 order by U_INDEX"), originals);
    EXPECT_EQ(
        Query("select U_INDEX, U_NRKLIENTA, U_GRUPA10 from " + Src("Userdb") + " where U_INDEX > 3 order by U_INDEX"),
        (Rows{{"4", "22", "1"}, {"5", "23", "1"}, {"6", "24", "1"}}));
    EXPECT_EQ(Query("select M_INDEX, M_INDEXUSER from " + Src("Mac") + " order by M_INDEX"),
              (Rows{{"1", "1"}, {"2", "4"}}));
    // Opening balances of the duplicates.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(Query("select PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_DATAPLATNOSCI, PZ_KWOTADOZAPLATY from " + Src("Pz")
                    + " order by PZ_INDEX"),
              (Rows{{"4", DateText(today), DateText(today.addDays(21)), "10.00"},
                    {"6", DateText(today.addDays(-1)), DateText(today.addDays(-1)), "4.00"}}));
    EXPECT_EQ(Query("select O_INDEXUSER, O_KWOTA from " + Src("Oplaty")), (Rows{{"5", "7.00"}}));
    // The originals' latest contracts, below the lowest key.
    EXPECT_EQ(Query("select UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA, UM_OPIS, UM_NUMER, UM_NUMERTXT from "
                    + Src("Umowy") + " where UM_INDEX < 5 order by UM_INDEX desc"),
              (Rows{{"4", "4", "2021-01-01", kTransferredContract, "2000000021", "U/21" + kTransferredSuffix},
                    {"3", "6", "2019-01-01", kTransferredContract, "2000000022", "U/22" + kTransferredSuffix}}));
    EXPECT_EQ(Int("select count(*) from " + Src("Umowy")), 5);
}

TEST_F(TargetNameTest, NameWithBackquoteBlankAndColonStaysOneName)
{
    const std::string name = test::UniqueDatabaseName("hm_q") + "`x y:z";
    billing::CreateBillingDatabase(db(), name, "utf8mb4");
    extraDatabases_.push_back(name);
    const std::string t = billing::RawDb::QuoteName(name);
    SetTargetName(name);
    AddCustomer(source_, 1, 1, "3.00", "0.00");
    AddCustomer(source_, 2, 2, "-8.00", "0.00");
    Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_NUMERTXT) values (1, 2, 'U')");
    const auto targetBefore = Checksums(target_);

    ASSERT_NO_FATAL_FAILURE(RunOk());

    EXPECT_EQ(Query("select U_INDEX from " + t + ".Userdb order by U_INDEX"), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(Int("select count(*) from " + t + ".Grupy"), 1);
    const std::string year = std::to_string(QDate::currentDate().year());
    EXPECT_EQ(Query("select O_INDEXUSER, O_NUMERTXT from " + t + ".Oplaty"), (Rows{{"1", "1/" + year}}));
    EXPECT_EQ(Query("select PZ_INDEXUSER, PZ_NUMERTXT, PZ_NAZWISKO from " + t + ".Pz"),
              (Rows{{"2", "1/" + year, "Żółkiewski 2"}}));
    EXPECT_EQ(Query("select UM_INDEX, UM_NUMERTXT from " + t + ".Umowy"), (Rows{{"-1", "U" + kTransferredSuffix}}));
    EXPECT_EQ(Checksums(target_), targetBefore);
}

}  // namespace
}  // namespace harvoln::mergetest
