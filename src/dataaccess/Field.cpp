#include "Field.h"

#include "Cp1250.h"
#include "Exceptions.h"
#include "Query.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace harvoln {
namespace {

bool IsIntegerType(TFieldType type)
{
    switch (type) {
        case ftShortint:
        case ftByte:
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftAutoInc:
        case ftLongWord:
        case ftLargeint:
            return true;
        default:
            return false;
    }
}

bool IsFractionalType(TFieldType type)
{
    switch (type) {
        case ftFloat:
        case ftSingle:
        case ftExtended:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
            return true;
        default:
            return false;
    }
}

bool IsCharacterType(TFieldType type)
{
    return IsTextType(type) || type == ftMemo || type == ftWideMemo;
}

// The 32-bit integer that a decimal text stands for, judged by its exact
// digits and never through a double, which would round a long fraction
// away. With a fraction allowed, the text may have one ("12.000") and an
// exponent (the server's "1e20" for a floating value); the value must still
// be whole. Nothing for any other character, a NUL included.
std::optional<std::int32_t> WholeNumber(std::string_view text, bool fractionAllowed)
{
    std::size_t at = 0;
    const auto digitHere = [&] { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    const auto signHere = [&] {
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            ++at;
        return negative;
    };
    const bool negative = signHere();
    std::string digits;  // the integer and fraction digits, the point left out
    for (; digitHere(); ++at)
        digits += text[at];
    std::int64_t point = static_cast<std::int64_t>(digits.size());  // digits before the point
    if (fractionAllowed && at < text.size() && text[at] == '.') {
        for (++at; digitHere(); ++at)
            digits += text[at];
    }
    if (fractionAllowed && !digits.empty() && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negativeExponent = signHere();
        if (!digitHere())
            return std::nullopt;
        std::int64_t exponent = 0;
        for (; digitHere(); ++at)  // capped far beyond any 32-bit value, so it cannot overflow
            exponent = std::min<std::int64_t>(exponent * 10 + (text[at] - '0'), 100000);
        point += negativeExponent ? -exponent : exponent;
    }
    if (digits.empty() || at != text.size())
        return std::nullopt;
    // Leading and trailing zeros do not change the value.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    const std::size_t last = digits.find_last_not_of('0');
    digits = digits.substr(first, last + 1 - first);
    point -= static_cast<std::int64_t>(first);
    const auto significant = static_cast<std::int64_t>(digits.size());
    if (point < significant || point > 10)  // a fraction, or more digits than 32 bits hold
        return std::nullopt;
    std::int64_t number = 0;
    for (const char digit : digits)
        number = number * 10 + (digit - '0');
    for (std::int64_t i = significant; i < point; ++i)
        number *= 10;
    if (negative)
        number = -number;
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

}  // namespace

Field::Field(const Query* owner, int index, QString name, TFieldType type)
    : owner_(owner), index_(index), name_(std::move(name)), type_(type)
{
}

const QByteArray* Field::Raw() const
{
    return owner_ ? owner_->RawValue(index_) : nullptr;
}

bool Field::IsNull() const
{
    return Raw() == nullptr;
}

QString Field::AsString() const
{
    const QByteArray* value = Raw();
    return value ? FromCp1250(*value) : QString();
}

// Whole values only: a fraction or a value beyond 32 bits fails rather than
// being rounded or cut, since callers read keys and counts with it.
std::int32_t Field::AsInteger() const
{
    const QByteArray* value = Raw();
    if (!value && !IsCharacterType(type_))
        return 0;
    std::optional<std::int32_t> number;
    if (value && (IsFractionalType(type_) || IsIntegerType(type_) || IsCharacterType(type_))) {
        const QByteArray text = value->trimmed();  // blanks around a number are fine; a NUL is no blank
        number = WholeNumber(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                             IsFractionalType(type_));
    }
    if (!number)
        throw Exception(QStringLiteral("Wartość \"%1\" pola %2 nie jest liczbą całkowitą 32-bitową")
                            .arg(value ? FromCp1250(*value) : QString(), name_));
    return *number;
}

double Field::AsFloat() const
{
    const QByteArray* value = Raw();
    if (!value)
        return 0.0;
    bool ok = false;
    const double number = value->trimmed().toDouble(&ok);  // C locale, never the user's
    // "nan" and "inf" are words, not numbers, in a column as anywhere else.
    if (!ok || !std::isfinite(number))
        throw Exception(QStringLiteral("Wartość \"%1\" pola %2 nie jest liczbą").arg(FromCp1250(*value), name_));
    return number;
}

QVariant Field::AsVariant() const
{
    const QByteArray* value = Raw();
    if (!value)
        return QVariant();
    switch (type_) {
        case ftShortint:
        case ftByte:
        case ftSmallint:
        case ftWord:
        case ftInteger:
            return QVariant::fromValue<qint32>(value->toInt());
        case ftLongWord:
        case ftLargeint:
        case ftAutoInc: {
            bool ok = false;
            const qint64 number = value->toLongLong(&ok);
            return ok ? QVariant::fromValue<qint64>(number) : QVariant::fromValue<quint64>(value->toULongLong());
        }
        case ftFloat:
        case ftSingle:
        case ftExtended:
            return QVariant(value->toDouble());
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            return QVariant(*value);
        default:
            // Texts, and decimals and dates in the server's own exact form.
            return QVariant(FromCp1250(*value));
    }
}

}  // namespace harvoln
