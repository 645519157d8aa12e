// What a run leaves in a binary log in statement format, read from the log
// itself: a dry run nothing at all (a replica would replay a rolled-back
// merge to undo it), a real run its one transaction and nothing around it.
#include "MergeFixture.h"

#include "merge/MergeRun.h"

namespace harvoln::mergetest {
namespace {

class BinaryLogTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(FillForStatementLog());
        // Contracts without an index by owner too: every way the run finds
        // its contracts.
        Exec("alter table " + Src("Umowy") + " drop index Umowy_User");
        const Rows status = Query("show master status");
        ASSERT_FALSE(status.empty());
        file_ = status[0][0];
        position_ = status[0][1];
    }

    // The events written since SetUp: (type, text), in order. Other tests
    // may write meanwhile, but each transaction stands in the log whole.
    std::vector<std::pair<std::string, std::string>> EventsSince()
    {
        std::vector<std::pair<std::string, std::string>> events;
        for (const auto& row : Query("show binlog events in " + db().Quote(file_) + " from " + position_))
            events.emplace_back(row.at(2), row.at(5));
        return events;
    }

    bool Ours(const std::string& text) const
    {
        return text.find(source_) != std::string::npos || text.find(target_) != std::string::npos;
    }

    std::string file_;
    std::string position_;
};

TEST_F(BinaryLogTest, DryRunLeavesNothingInTheLog)
{
    MergeOptions options;
    options.dryRun = true;
    ASSERT_NO_THROW(RunMerge(*view_, options));
    ASSERT_TRUE(view_->LogText().endsWith(
        QStringLiteral("Próba zakończona: transakcja wycofana, dane nie zostały zapisane.\r\n")));

    std::string ours;
    for (const auto& [type, text] : EventsSince())
        if (Ours(text))
            ours += type + ": " + text.substr(0, 200) + "\n";
    EXPECT_EQ(ours, "");
}

TEST_F(BinaryLogTest, RunLeavesOnlyItsTransaction)
{
    ASSERT_NO_FATAL_FAILURE(RunOk());

    const auto events = EventsSince();
    std::vector<std::size_t> ours;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (Ours(events[i].second))
            ours.push_back(i);
    ASSERT_FALSE(ours.empty());
    // One transaction: BEGIN, the run's statements (each insert into a
    // table with a counter after the counter's value), the commit.
    std::size_t first = ours.front();
    while (first > 0 && events[first - 1].first == "Intvar")
        --first;
    for (std::size_t i = first; i <= ours.back(); ++i)
        EXPECT_TRUE(Ours(events[i].second) || events[i].first == "Intvar")
            << "not the run's: " << events[i].first << ": " << events[i].second;
    ASSERT_GT(first, 0u);
    ASSERT_LT(ours.back() + 1, events.size());
    EXPECT_EQ(events[first - 1].second.rfind("BEGIN", 0), 0u) << events[first - 1].second;
    EXPECT_EQ(events[ours.back() + 1].first, "Xid");
    for (std::size_t i : ours)
        EXPECT_EQ(events[i].second.find("TEMPORARY"), std::string::npos) << events[i].second;
}

}  // namespace
}  // namespace harvoln::mergetest
