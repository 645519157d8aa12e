// Opening web addresses: UruchomWWW and the maker's logo.
#include "WindowFixture.h"

#include <QTest>

namespace harvoln::windowtest {
namespace {

// Compared as whole texts in the form Describe gives, so a dialog shown on top or without waiting
// would not match.
const QString kCallFailed = QStringLiteral("warning/Yes [HARVOLN] Błąd wywołania");
const QString kCannotOpen =
    QStringLiteral("warning/Yes [HARVOLN] Błąd wywołania. Nie mogę połączyć się z wybranym adresem www.");

struct AddressCase {
    const char* name;
    QString address;
    // Makes the recording opener throw, so such an address never appears in the opened list.
    bool openFails;
    QStringList opened;   // what reached the system
    QStringList dialogs;  // what the operator saw
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class UruchomWWWTest : public WindowTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(UruchomWWWTest, OpensOrWarns)
{
    const AddressCase& c = GetParam();
    form().show();
    opener().fail = c.openFails;

    form().UruchomWWW(c.address);

    EXPECT_EQ(opener().opened, c.opened);
    EXPECT_EQ(dialogs().Described(), c.dialogs);
    // The outcome is told in the dialog alone; the log stays empty even when opening fails.
    EXPECT_TRUE(LogLines().isEmpty());
}

// 19 characters of address and 600 letters make 619; the first 500 that should reach the opener
// are the address and 481 letters.
const QString kLong = QStringLiteral("http://example.com/") + QString(600, QLatin1Char('a'));

// The empty address is tried with a working and with a failing opener and must give kCallFailed
// both times. If it got as far as the failing opener, kCannotOpen would be the likely answer.
INSTANTIATE_TEST_SUITE_P(
    Addresses, UruchomWWWTest,
    ::testing::Values(AddressCase{"Empty", QString(), false, {}, {kCallFailed}},
                      AddressCase{"Empty_OpenerWouldFail", QString(), true, {}, {kCallFailed}},
                      AddressCase{"Address",
                                  QStringLiteral("http://example.org/a?b=c"),
                                  false,
                                  {QStringLiteral("http://example.org/a?b=c")},
                                  {}},
                      AddressCase{"OpenFails", QStringLiteral("http://example.org/"), true, {}, {kCannotOpen}},
                      AddressCase{"LongerThan500", kLong, false, {kLong.left(500)}, {}}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, LogoOpensTheMakersPage)
{
    form().show();
    // A line already in the log lets the test see both a cleared log and an added line.
    form().LogAddLine(QStringLiteral("linia"));
    const QRect before = form().geometry();

    // This click and the one in the next test land on different points of the picture, so the logo
    // has to answer at both.
    QTest::mouseClick(form().Image2, Qt::LeftButton, {}, QPoint(100, 40));

    EXPECT_EQ(opener().opened, QStringList{QStringLiteral("http://harvoln.example.com/")});
    EXPECT_TRUE(dialogs().shown.empty());
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("linia")});
    EXPECT_EQ(form().geometry(), before);
    EXPECT_TRUE(form().isVisible());
}

// The same text as for a failing UruchomWWW address, with the failure coming from a click.
TEST_F(WindowTest, LogoWhoseAddressCannotBeOpenedWarns)
{
    form().show();
    opener().fail = true;
    QTest::mouseClick(form().Image2, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(dialogs().Described(), QStringList{kCannotOpen});
}

}  // namespace
}  // namespace harvoln::windowtest
