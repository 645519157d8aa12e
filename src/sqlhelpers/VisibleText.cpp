/*
 * Replaces characters that could steer a terminal or reorder text with visible hexadecimal codes,
 * testing one UTF-16 unit at a time and copying the rest unchanged.
 */
#include "sqlhelpers/VisibleText.h"

namespace harvoln {

namespace {

bool IsShownAsCode(char16_t c)
{
    // A carriage return counts as coded here; only the caller can see whether a line feed follows.
    if (c < 0x20)
        return c != u'\n' && c != u'\t';
    if (c >= 0x7f && c <= 0x9f)
        return true;
    // Direction marks, embeddings, overrides and isolates; the line and
    // paragraph separators.
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069)
           || c == 0x2028 || c == 0x2029;
}

}  // namespace

QString ShowControlCharacters(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // "a\r\nb" stays as it is, while the lone CR in "a\rb" comes out as "a\x0db".
        const bool lineBreak = c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n');
        if (lineBreak || !IsShownAsCode(c))
            shown += text[i];
        else if (c <= 0xff)
            shown += QStringLiteral("\\x%1").arg(static_cast<unsigned>(c), 2, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\u%1").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0'));
    }
    return shown;
}

}  // namespace harvoln
