#include "Cp1250.h"

#include "Exceptions.h"

#include <QHash>
#include <array>
#include <iconv.h>

namespace harvoln {
namespace {

// The 256 characters of the code page, read once from iconv. The five bytes
// the code page leaves undefined map to the C1 controls of the same number,
// as Windows does, so that every byte survives a round trip.
struct Cp1250Table {
    std::array<char16_t, 256> toUnicode{};
    QHash<char32_t, char> fromUnicode;

    Cp1250Table()
    {
        iconv_t cd = iconv_open("UTF-16LE", "CP1250");
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw Exception(QStringLiteral("Brak konwersji znaków CP1250 w bibliotece systemowej"));
        for (int byte = 0; byte < 256; ++byte) {
            char in = static_cast<char>(byte);
            unsigned char out[4] = {};
            char* inPtr = &in;
            char* outPtr = reinterpret_cast<char*>(out);
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 2;
            const char16_t ch = ok ? static_cast<char16_t>(out[0] | (out[1] << 8)) : static_cast<char16_t>(byte);
            toUnicode[byte] = ch;
            fromUnicode.insert(ch, static_cast<char>(byte));
        }
        iconv_close(cd);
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
