// New payments and payment requests continue the target's numbering in its
// style (per month or per year) and carry their customers' names.
#include "MergeFixture.h"

#include "merge/RunValues.h"

#include <optional>

namespace harvoln::mergetest {
namespace {

struct IniCase {
    const char* name;
    std::optional<const char*> value;  // INI NumeracjaMiesieczna, operator 0
    bool monthly;
    QDate today;         // of the run
    const char* suffix;  // of every new number text
};

// Failure messages name the case, not its bytes.
void PrintTo(const IniCase& c, std::ostream* os)
{
    *os << c.name;
}

class NumberingTest : public MergeTest, public ::testing::WithParamInterface<IniCase> {};

TEST_P(NumberingTest, NewDocumentsContinueTheTargetsNumbering)
{
    const IniCase& ini = GetParam();
    options_.today = ini.today;
    if (ini.value)
        Exec("insert into " + Tgt("INI") + " values ('NumeracjaMiesieczna', 0, '" + *ini.value + "')");
    // Another operator's setting is not the target's.
    Exec("insert into " + Tgt("INI") + " values ('NumeracjaMiesieczna', 7, '" + (ini.monthly ? "0" : "1") + "')");

    AddCustomer(target_, 1, 1);
    AddCustomer(target_, 2, 2);
    // Payments: highest key 900; the latest by date added (key 850) has
    // number 45, so the baseline is 855 and key 901 gets number 46.
    Exec("insert into " + Tgt("Oplaty") + " (O_INDEX, O_INDEXUSER, O_DATADODANIA, O_KWOTA, O_NUMER, O_NUMERTXT) "
         "values (900, 1, '2016-03-01', 10, 40, '40/2016'), (850, 2, '2016-03-10', 20, 45, '45/2016')");
    // Requests: highest key 300; the latest by issue date (key 280) has
    // number 9, so key 301 gets number 10.
    Exec("insert into " + Tgt("Pz") + " (PZ_INDEX, PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_NUMER, PZ_NUMERTXT) "
         "values (300, 1, '2016-02-01', 12, '12/2016'), (280, 2, '2016-02-05', 9, '9/2016')");
    const Rows targetPayments = Query("select * from " + Tgt("Oplaty") + " order by O_INDEX");
    const Rows targetRequests = Query("select * from " + Tgt("Pz") + " order by PZ_INDEX");

    AddCustomer(source_, 1, 1, "25.00", "0.00");    // payment, key 901
    AddCustomer(source_, 2, 2, "-30.00", "10.00");  // requests 301 and 302
    AddCustomer(source_, 3, 3, "5.00", "0.00");     // payment, key 902

    ASSERT_NO_FATAL_FAILURE(RunOk());

    EXPECT_EQ(runState_.NumeracjaMiesieczna, ini.monthly);
    const std::string suffix = ini.suffix;
    EXPECT_EQ(
        Query("select O_INDEX, O_INDEXUSER, O_NUMER, O_NUMERTXT, O_KWOTA, O_KWOTADOROZLICZENIA from " + Tgt("Oplaty")
              + " where O_INDEX > 900 order by O_INDEX"),
        (Rows{{"901", "3", "46", "46" + suffix, "25.00", "25.00"}, {"902", "5", "47", "47" + suffix, "5.00", "5.00"}}));

    // Requests: numbers, and the owner's name and address copied in.
    const Rows owner = Query(
        "select U_NAZWISKO, U_IMIE, U_ADR_ULICA, U_ADR_NRDOMU, U_ADR_NRLOKALU, U_ADR_KOD, "
        "U_ADR_MIEJSCOWOSC from "
        + Src("Userdb") + " where U_INDEX = 2");
    ASSERT_EQ(owner.size(), 1u);
    Rows requests;
    for (const auto& [key, number, amount] : {std::tuple{"301", "10", "10.00"}, std::tuple{"302", "11", "20.00"}}) {
        std::vector<std::string> row = {key, "4", number, number + suffix};
        row.insert(row.end(), owner[0].begin(), owner[0].end());
        row.push_back(amount);
        requests.push_back(row);
    }
    EXPECT_EQ(Query("select PZ_INDEX, PZ_INDEXUSER, PZ_NUMER, PZ_NUMERTXT, PZ_NAZWISKO, PZ_IMIE, PZ_ADR_ULICA, "
                    "PZ_ADR_NRDOMU, PZ_ADR_NRLOKALU, PZ_ADR_KOD, PZ_ADR_MIEJSCOWOSC, PZ_SUMABRUTTO from "
                    + Tgt("Pz") + " where PZ_INDEX > 300 order by PZ_INDEX"),
              requests);

    // The target's own documents keep their numbers.
    EXPECT_EQ(Query("select * from " + Tgt("Oplaty") + " where O_INDEX <= 900 order by O_INDEX"), targetPayments);
    EXPECT_EQ(Query("select * from " + Tgt("Pz") + " where PZ_INDEX <= 300 order by PZ_INDEX"), targetRequests);
}

INSTANTIATE_TEST_SUITE_P(IniSettings, NumberingTest,
                         ::testing::Values(IniCase{"MonthlyEndOfJanuary", "1", true, QDate(2025, 1, 31), "/1/2025"},
                                           IniCase{"MonthlyEndOfYear", "1", true, QDate(2025, 12, 31), "/12/2025"},
                                           IniCase{"MonthlyLeapDay", "1", true, QDate(2024, 2, 29), "/2/2024"},
                                           IniCase{"Missing", {}, false, QDate(2025, 12, 31), "/2025"},
                                           IniCase{"Two", "2", false, QDate(2024, 2, 29), "/2024"},
                                           IniCase{"Zero", "0", false, QDate(2025, 1, 31), "/2025"}),
                         [](const ::testing::TestParamInfo<IniCase>& info) { return info.param.name; });

class EmptyTargetNumberingTest : public MergeTest {};

TEST_F(EmptyTargetNumberingTest, TargetWithoutDocumentsNumbersByKey)
{
    AddCustomer(source_, 1, 1, "12.00", "0.00");
    AddCustomer(source_, 2, 2, "-70.00", "20.00");
    options_.today = QDate(2024, 2, 29);

    ASSERT_NO_FATAL_FAILURE(RunOk());

    const std::string suffix = "/2024";
    EXPECT_EQ(Query("select O_INDEX, O_NUMER, O_NUMERTXT from " + Tgt("Oplaty")), (Rows{{"1", "1", "1" + suffix}}));
    EXPECT_EQ(Query("select PZ_INDEX, PZ_NUMER, PZ_NUMERTXT from " + Tgt("Pz") + " order by PZ_INDEX"),
              (Rows{{"1", "1", "1" + suffix}, {"2", "2", "2" + suffix}}));
}

}  // namespace
}  // namespace harvoln::mergetest
