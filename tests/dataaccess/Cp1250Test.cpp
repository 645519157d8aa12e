/*
 * Checks the conversion between QString and cp1250 bytes in both directions, and the search for
 * the first character that the code page lacks.
 */
#include "dataaccess/Cp1250.h"

#include <gtest/gtest.h>

namespace harvoln {
namespace {

TEST(Cp1250, PolishLettersMapToTheirBytes)
{
    const QString polish = QStringLiteral("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ €");
    const QByteArray bytes("\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF \x80");
    EXPECT_EQ(ToCp1250(polish), bytes);
    EXPECT_EQ(FromCp1250(bytes), polish);
}

TEST(Cp1250, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    EXPECT_EQ(ToCp1250(QStringLiteral("a漢b")), QByteArray("a?b"));
    // The emoji takes two UTF-16 units in a QString but must give one question mark, not two.
    EXPECT_EQ(ToCp1250(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));  // outside the BMP
}

TEST(Cp1250, FirstCharacterOutsideTheCodePageIsNamedWhole)
{
    const struct {
        const char* text;
        const char* outside;
    } cases[] = {
        {"cel_zażółć €", ""},
        {"cel_ж", "ж"},
        {"a😀bж", "😀"},   // outside the BMP: both halves of the pair
        {"ł漢ж", "漢"},  // the first one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty result means that every character fits the code page.
        EXPECT_EQ(FirstOutsideCp1250(QString::fromUtf8(c.text)), QString::fromUtf8(c.outside));
    }
}

TEST(Cp1250, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(static_cast<char>(byte));
    // Includes the zero byte and the values to which cp1250 assigns no character; those must still
    // decode to something that encodes back to the same byte.
    EXPECT_EQ(ToCp1250(FromCp1250(all)), all);
}

}  // namespace
}  // namespace harvoln
