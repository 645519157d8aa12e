// Control characters from outside, shown as codes; what a reader needs of a
// text left as it is.
#include "sqlhelpers/VisibleText.h"

#include <gtest/gtest.h>

namespace harvoln {
namespace {

TEST(VisibleTextTest, ControlCharactersAreShownAsCodes)
{
    const struct {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"escape sequence that clears the screen", QStringLiteral("#FUZJA\x1b[2J"), QStringLiteral("#FUZJA\\x1b[2J")},
        {"carriage return that overwrites the line", QStringLiteral("zła\rdobra"), QStringLiteral("zła\\x0ddobra")},
        {"line breaks of the log stay", QStringLiteral("a\r\nb\nc\td"), QStringLiteral("a\r\nb\nc\td")},
        {"bell, backspace, NUL and DEL", QString::fromUtf8("\a\b\0\x7f", 4), QStringLiteral("\\x07\\x08\\x00\\x7f")},
        {"C1 control (CSI)", QString(QChar(0x9b)) + QStringLiteral("2J"), QStringLiteral("\\x9b2J")},
        {"right-to-left override", QStringLiteral("plik") + QChar(0x202e) + QStringLiteral("txt.exe"),
         QStringLiteral("plik\\u202etxt.exe")},
        {"Polish letters, quotes and backslashes stay", QStringLiteral("Łódź 'a\\b' „c”"),
         QStringLiteral("Łódź 'a\\b' „c”")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as std::string because GoogleTest prints that as readable text when a case
        // fails.
        EXPECT_EQ(ShowControlCharacters(c.text).toStdString(), c.shown.toStdString());
    }
}

}  // namespace
}  // namespace harvoln
