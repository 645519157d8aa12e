#include "Field.h"

#include "Cp1250.h"
#include "Exceptions.h"
#include "Query.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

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
    const QString text = value ? FromCp1250(*value) : QString();
    bool ok = false;
    qint64 number = 0;
    if (IsFractionalType(type_)) {
        // Decimals come as exact text ("12.000"); floating values as digits.
        static const QRegularExpression whole(QStringLiteral("^\\s*([-+]?\\d+)(\\.0*)?\\s*$"));
        const auto match = whole.match(text);
        if (match.hasMatch()) {
            number = match.captured(1).toLongLong(&ok);
        } else {
            const double d = text.toDouble(&ok);
            ok = ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18;
            number = ok ? static_cast<qint64>(d) : 0;
        }
    } else if (IsIntegerType(type_) || IsCharacterType(type_)) {
        number = text.toLongLong(&ok, 10);
    }
    if (!ok || number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        throw Exception(QStringLiteral("Wartość \"%1\" pola %2 nie jest liczbą całkowitą 32-bitową").arg(text, name_));
    return static_cast<std::int32_t>(number);
}

double Field::AsFloat() const
{
    const QByteArray* value = Raw();
    if (!value)
        return 0.0;
    bool ok = false;
    const double number = value->trimmed().toDouble(&ok);  // C locale, never the user's
    if (!ok)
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
