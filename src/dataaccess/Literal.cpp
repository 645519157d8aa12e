#include "Literal.h"

#include "Cp1250.h"

#include <charconv>

namespace harvoln {

namespace {

// Digits written into a buffer of the caller: a batch statement takes
// thousands of them.
QLatin1String Digits(char (&buffer)[24], std::int64_t value)
{
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QLatin1String(buffer, static_cast<qsizetype>(end - buffer));
}

}  // namespace

void AppendIntegerLiteral(QByteArray& out, std::int64_t value)
{
    char buffer[24];
    const QLatin1String digits = Digits(buffer, value);
    out.append(digits.data(), digits.size());
}

void AppendIntegerLiteral(QString& out, std::int64_t value)
{
    char buffer[24];
    out += Digits(buffer, value);
}

void AppendTextLiteral(QByteArray& out, const QString& text)
{
    const QByteArray bytes = ToCp1250(text);
    out.reserve(out.size() + bytes.size() + 2);
    out += '\'';
    for (const char c : bytes) {
        switch (c) {
            case '\0':
                out += "\\0";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\x1a':
                out += "\\Z";
                break;
            default:
                out += c;
        }
    }
    out += '\'';
}

void AppendTextLiteral(QString& out, const QString& text)
{
    QByteArray quoted;
    AppendTextLiteral(quoted, text);
    // Back through the code page: a character cp1250 cannot hold reads as
    // the server would get it.
    out += FromCp1250(quoted);
}

}  // namespace harvoln
