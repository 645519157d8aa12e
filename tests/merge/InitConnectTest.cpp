// A login subject to the server's init_connect with another character set
// (an account without SUPER): the run still writes every text as it is.
#include "MergeFixture.h"

namespace harvoln::mergetest {
namespace {

// Suites named "ServerWide" change what every new session of the server
// gets; CTest runs them alone. The global is put back however the test ends.
class ServerWideInitConnectMergeTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        if (HasFatalFailure())
            return;
        former_ = db().Scalar("SELECT @@GLOBAL.init_connect").value();
        user_ = test::UniqueDatabaseName("hm_ic");
        Exec("CREATE USER " + db().Quote(user_) + "@'%' IDENTIFIED BY " + db().Quote(kPassword));
        ConnectionSettings settings = view_->Settings();
        settings.user = QString::fromStdString(user_);
        settings.password = QString::fromLatin1(kPassword);
        view_->SetSettings(settings);
    }
    void TearDown() override
    {
        if (!user_.empty()) {
            Exec("SET GLOBAL init_connect = " + db().Quote(former_));
            Exec("DROP USER IF EXISTS " + db().Quote(user_) + "@'%'");
        }
        MergeTest::TearDown();
    }

    void Grant(const std::string& database)
    {
        Exec("GRANT ALL ON " + billing::RawDb::QuoteName(database) + ".* TO " + db().Quote(user_) + "@'%'");
    }

    static constexpr const char* kPassword = "Init-Connect-7";
    std::string former_;
    std::string user_;
};

TEST_F(ServerWideInitConnectMergeTest, TextsAreWrittenAsTheyAreWhateverTheServerSetAtLogin)
{
    // A debt, so that the name and the town travel with a payment request
    // too; the name ends a cp1250 letter with a quote.
    AddCustomer(source_, 1, 1, "-120.50", "0");
    Exec("update " + Src("Userdb") + " set U_NAZWISKO = 'Szymański ż'' OR ''a''=''a', U_ADR_MIEJSCOWOSC = 'Białystok'");
    Grant(source_);
    for (const char* setNames : {"SET NAMES latin1", "SET NAMES gbk"}) {
        SCOPED_TRACE(setNames);
        const std::string target = NewBillingDatabase("utf8mb4", "hm_tgt");
        SetTargetName(target);
        Grant(target);
        Exec(std::string("SET GLOBAL init_connect = ") + db().Quote(setNames));
        view_->LogClear();
        ASSERT_NO_FATAL_FAILURE(RunOk());
        const std::string t = billing::RawDb::QuoteName(target);
        EXPECT_EQ(Query("select U_NAZWISKO, U_ADR_MIEJSCOWOSC from " + t + ".Userdb"),
                  (Rows{{"Szymański ż' OR 'a'='a", "Białystok"}}));
        EXPECT_EQ(Query("select PZ_NAZWISKO, PZ_ADR_MIEJSCOWOSC from " + t + ".Pz"),
                  (Rows{{"Szymański ż' OR 'a'='a", "Białystok"}}));
    }
}

}  // namespace
}  // namespace harvoln::mergetest
