#include "Cp1250.h"

#include <QHash>
#include <array>

namespace harvoln {
namespace {

// The upper half of Windows-1250, byte 0x80 first, as Windows itself maps
// it. The five bytes the code page leaves undefined (0x81, 0x83, 0x88, 0x90,
// 0x98) map to the C1 controls of the same number, as Windows does, so that
// every byte survives a round trip. A table of our own rather than the
// system's converter: the bytes must be the same on every platform.
constexpr char16_t kUpperHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

struct Cp1250Table {
    std::array<char16_t, 256> toUnicode{};
    QHash<char32_t, char> fromUnicode;

    Cp1250Table()
    {
        for (int byte = 0; byte < 256; ++byte) {
            const char16_t ch = byte < 0x80 ? static_cast<char16_t>(byte) : kUpperHalf[byte - 0x80];
            toUnicode[byte] = ch;
            fromUnicode.insert(ch, static_cast<char>(byte));
        }
    }
};

const Cp1250Table& Table()
{
    static const Cp1250Table table;
    return table;
}

}  // namespace

QByteArray ToCp1250(const QString& text)
{
    QByteArray out;
    AppendCp1250(out, text);
    return out;
}

void AppendCp1250(QByteArray& out, QStringView text)
{
    const Cp1250Table& table = Table();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text.at(i).unicode();
        if (ch < 0x80) {
            out.append(static_cast<char>(ch));
            continue;
        }
        // A character outside the basic plane is one '?', not two.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        out.append(table.fromUnicode.value(ch, '?'));
    }
}

QString FirstOutsideCp1250(QStringView text)
{
    const Cp1250Table& table = Table();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text.at(i).unicode();
        if (ch < 0x80)
            continue;
        qsizetype length = 1;
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        if (!table.fromUnicode.contains(ch))
            return text.mid(i, length).toString();
        i += length - 1;
    }
    return QString();
}

QString FromCp1250(const QByteArray& bytes)
{
    const Cp1250Table& table = Table();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* data = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        data[i] = QChar(table.toUnicode[static_cast<unsigned char>(bytes[i])]);
    return out;
}

}  // namespace harvoln
