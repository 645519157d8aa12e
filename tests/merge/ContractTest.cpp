// Each copied customer's most recent contract goes to the target, marked as
// transferred, with keys below the target's lowest.
#include "MergeFixture.h"
#include "support/ProgramTexts.h"

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

struct TargetCase {
    const char* name;
    std::vector<int> targetContractKeys;  // the target's own contracts
    int firstKey;                         // key of the first transferred contract
};

// Failure messages name the case, not its bytes.
void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContractTest : public MergeTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ContractTest, LatestContractTransferredWithKeysBelowTheTargets)
{
    const TargetCase& target = GetParam();
    // The target's own customers, one per contract.
    int targetCustomers = 0;
    for (int key : target.targetContractKeys) {
        ++targetCustomers;
        AddCustomer(target_, targetCustomers, targetCustomers);
        Exec("insert into " + Tgt("Umowy") + " values (" + std::to_string(key) + ", " + std::to_string(targetCustomers)
             + ", '2015-01-01', 'własna', 7, '7/2015', 2, 12, 'internet')");
    }
    const Rows targetContracts = Query("select * from " + Tgt("Umowy") + " order by UM_INDEX");

    AddCustomer(source_, 1, 1);
    AddCustomer(source_, 2, 2);
    AddCustomer(source_, 3, 3);
    // Customer 1: three contracts; the latest by date has neither the
    // highest nor the lowest key. Customer 2: none.
    Exec("insert into " + Src("Umowy") + " values "
         "(3, 1, '2019-05-01', 'a', 11, 'U/11', 4, 24, 'tv'),"
         "(1, 1, '2021-02-03', 'b', 12, 'U/12', 4, 12, 'internet'),"
         "(2, 1, '2020-07-08', 'c', 13, 'U/13', 5, NULL, NULL),"
         "(4, 3, '2018-01-01', 'd', 14, 'U/14', 6, 36, NULL)");

    ASSERT_NO_FATAL_FAILURE(RunOk());

    const int offset = targetCustomers;
    const std::string first = std::to_string(target.firstKey);
    const std::string second = std::to_string(target.firstKey - 1);
    EXPECT_EQ(Query("select * from " + Tgt("Umowy") + " where UM_INDEXUSER > " + std::to_string(offset)
                    + " order by UM_INDEX desc"),
              (Rows{{first, std::to_string(offset + 1), "2021-02-03", kTransferredContract, "2000000012",
                     "U/12" + kTransferredSuffix, "0", "12", "internet"},
                    {second, std::to_string(offset + 3), "2018-01-01", kTransferredContract, "2000000014",
                     "U/14" + kTransferredSuffix, "0", "36", "NULL"}}));
    EXPECT_EQ(Query("select * from " + Tgt("Umowy") + " where UM_INDEXUSER <= " + std::to_string(offset)
                    + " order by UM_INDEX"),
              targetContracts);
}

INSTANTIATE_TEST_SUITE_P(Targets, ContractTest,
                         ::testing::Values(TargetCase{"EmptyTarget", {}, -1},
                                           TargetCase{"TargetWithContracts", {55, 40}, 39},
                                           TargetCase{"TargetAfterAnEarlierMerge", {12, -3}, -4}),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

// Which contract is a customer's latest when dates tie or are missing: the
// latest date wins, a missing date counts as the earliest, and among equal
// dates the highest key.
struct TieCase {
    const char* name;
    const char* contracts;  // (key, date) of customer 1's source contracts
    int transferred;        // source key of the one transferred
};

void PrintTo(const TieCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContractTieTest : public MergeTest, public ::testing::WithParamInterface<TieCase> {};

TEST_P(ContractTieTest, LatestDateThenHighestKey)
{
    AddCustomer(source_, 1, 1);
    Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA, UM_NUMERTXT) select k, 1, d, "
         "concat('U/', k) from (" + std::string(GetParam().contracts) + ") c");

    ASSERT_NO_FATAL_FAILURE(RunOk());

    EXPECT_EQ(Query("select UM_NUMERTXT from " + Tgt("Umowy")),
              (Rows{{"U/" + std::to_string(GetParam().transferred) + kTransferredSuffix}}));
}

INSTANTIATE_TEST_SUITE_P(
    Ties, ContractTieTest,
    ::testing::Values(
        TieCase{"EqualDates",
                "select 4 k, '2020-01-01' d union all select 9, '2020-01-01' union all select 6, '2020-01-01'", 9},
        TieCase{"EqualLatestDates",
                "select 12 k, '2019-01-01' d union all select 3, '2021-05-05' union all select 5, '2021-05-05'", 5},
        TieCase{"NullDateCountsAsEarliest", "select 8 k, NULL d union all select 2, '2001-01-01'", 2},
        TieCase{"OnlyNullDates", "select 8 k, NULL d union all select 11, NULL union all select 2, NULL", 11}),
    [](const ::testing::TestParamInfo<TieCase>& info) { return info.param.name; });

}  // namespace
}  // namespace harvoln::mergetest
