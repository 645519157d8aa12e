// Unusual target names: the source itself (refused), and a name that needs
// quoting.
#include "MergeFixture.h"
#include "support/ProgramTexts.h"

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

class TargetNameTest : public MergeTest {};

// A database merged into itself would copy every customer again: refused
// before connecting, whatever the letter case, and whatever the connection
// drops around the source's name (blanks, control characters).
TEST_F(TargetNameTest, SourceAsTargetIsRefusedBeforeConnecting)
{
    // The source needs a customer and a row that belongs to it, so that a merge into itself would
    // have something to copy and would change the checksums.
    AddCustomer(source_, 1, 10, "-10.00", "0.00");
    Exec("insert into " + Src("Mac") + " (M_INDEX, M_INDEXUSER) values (1, 1)");
    const auto sourceBefore = Checksums(source_);
    // Each case starts from these settings, because the view they came from is replaced inside the
    // loop.
    const ConnectionSettings original = view_->Settings();
    const struct {
        std::string source;
        std::string name;  // the target
    } cases[] = {
        {source_, source_},
        {source_, QString::fromStdString(source_).toUpper().toStdString()},
        {source_ + "\x01", source_},
        {"\t" + source_ + " \x1b", source_},
    };
    for (const auto& [source, name] : cases) {
        SCOPED_TRACE(source + " -> " + name);
        ConnectionSettings settings = original;
        settings.source = QString::fromStdString(source);
        // A new view starts with an empty log and no dialogs, so the exact counts below hold for
        // this case alone.
        view_ = std::make_unique<TextLogView>(settings);
        SetTargetName(name);

        const std::exception_ptr failure = Run();

        // The refusal is reported through the log and a dialog; it does not come out of the run as
        // an exception.
        EXPECT_FALSE(failure) << MessageOf(failure);
        // The joined text stands for exactly two lines, an empty one and the failure line. Any
        // step logged before the refusal would make the comparison fail.
        EXPECT_EQ(view_->LogLines().join(QStringLiteral(" | ")).toStdString(),
                  (QStringLiteral(" | ") + kRunFailed).toStdString());
        ASSERT_EQ(view_->ErrorDialogs().size(), 1);
        EXPECT_TRUE(view_->ErrorDialogs()[0].contains(QString::fromStdString(name)));
        EXPECT_TRUE(view_->MergeButtonEnabled());
        EXPECT_EQ(Checksums(source_), sourceBefore);
    }
}

TEST_F(TargetNameTest, NameWithBackquoteBlankAndColonStaysOneName)
{
    // An undoubled backquote would end the quoted name, and the colon could be taken for the start
    // of a parameter such as :p1.
    const std::string name = test::UniqueDatabaseName("hm_q") + "`x y:z";
    billing::CreateBillingDatabase(db(), name, "utf8mb4");
    extraDatabases_.push_back(name);
    const std::string t = billing::RawDb::QuoteName(name);
    SetTargetName(name);
    // A balance of 3.00 leads to a payment and one of -8.00 to a request, so both kinds of
    // document are written under this name.
    AddCustomer(source_, 1, 1, "3.00", "0.00");
    AddCustomer(source_, 2, 2, "-8.00", "0.00");
    Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_NUMERTXT) values (1, 2, 'U')");
    const auto targetBefore = Checksums(target_);

    // The run day is fixed because the document numbers end in its year.
    options_.today = kRunDay;
    ASSERT_NO_FATAL_FAILURE(RunOk());

    EXPECT_EQ(Query("select U_INDEX from " + t + ".Userdb order by U_INDEX"), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(Int("select count(*) from " + t + ".Grupy"), 1);
    const std::string year = std::to_string(kRunDay.year());
    EXPECT_EQ(Query("select O_INDEXUSER, O_NUMERTXT from " + t + ".Oplaty"), (Rows{{"1", "1/" + year}}));
    EXPECT_EQ(Query("select PZ_INDEXUSER, PZ_NUMERTXT, PZ_NAZWISKO from " + t + ".Pz"),
              (Rows{{"2", "1/" + year, "Żółkiewski 2"}}));
    EXPECT_EQ(Query("select UM_INDEX, UM_NUMERTXT from " + t + ".Umowy"), (Rows{{"-1", "U" + kTransferredSuffix}}));
    // The fixture's usual target must be untouched, which shows that no statement fell back to it.
    EXPECT_EQ(Checksums(target_), targetBefore);
}

}  // namespace
}  // namespace harvoln::mergetest
