/*
 * Holds one parameter value as a QVariant next to a data type, and gives both their text forms.
 * The setters change value and type together, Clear drops the value alone, and AssignField and
 * Assign copy from elsewhere. The type decides how the stored value is read: a currency is a bare
 * integer until dataType_ says otherwise. Query writes its SQL literals from DataType, Value and
 * AsString, so a change to the text forms here also changes statements.
 */
#include "Param.h"

#include "Cp1250.h"
#include "Exceptions.h"
#include "Field.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <cmath>

namespace harvoln {

QString CurrencyText(Currency value)
{
    // The sign is written apart from the whole part, which loses it at zero: -5 gives magnitude 5,
    // parts 0 and 0005, and so -0.0005.
    const bool negative = value.tenThousandths < 0;
    // Unsigned, so that the most negative count has a magnitude too.
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(value.tenThousandths) : static_cast<quint64>(value.tenThousandths);
    return QStringLiteral("%1%2.%3").arg(negative ? QStringLiteral("-") : QString(), QString::number(magnitude / 10000),
                                         QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0')));
}

// The fewest digits that read back as the same double: 16 digits would
// round the largest double up past itself, and the server refuses that.
// Plain digits for the usual magnitudes, an exponent beyond them; to_chars
// writes a point, never the locale's comma.
QString FloatText(double value)
{
    const double magnitude = std::fabs(value);
    // Zero needs its own test, as it lies below 1e-5; infinity and NaN fail the range test and
    // take the scientific form.
    const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16);
    char text[64];  // the longest plain form, at just under 1e-5, is 24 characters
    const auto written = std::to_chars(text, text + sizeof text, value,
                                       plain ? std::chars_format::fixed : std::chars_format::scientific);
    return QString::fromLatin1(text, written.ptr - text);
}

Param::Param(QString name) : name_(std::move(name)) {}

void Param::SetAsInteger(std::int32_t value)
{
    value_ = QVariant::fromValue<qint32>(value);
    dataType_ = ftInteger;
}

void Param::SetAsBoolean(bool value)
{
    value_ = QVariant(value);
    dataType_ = ftBoolean;
}

void Param::SetAsFloat(double value)
{
    value_ = QVariant(value);
    dataType_ = ftFloat;
}

void Param::SetAsCurrency(Currency value)
{
    // 12.34 is stored as 123400; the type ftCurrency is the one sign that the count is scaled.
    value_ = QVariant::fromValue<qint64>(value.tenThousandths);
    dataType_ = ftCurrency;
}

void Param::SetAsString(const QString& value)
{
    // An empty text stays a text, never NULL.
    value_ = QVariant(value.isNull() ? QString(QLatin1String("")) : value);
    if (!IsTextType(dataType_))
        dataType_ = ftString;
}

void Param::SetAsVariant(const QVariant& value)
{
    if (value.isNull()) {
        // The type stays as it was, so a parameter that never had one is still ftUnknown
        // afterwards and Query refuses to write it.
        Clear();
        return;
    }
    const auto store = [this](QVariant stored, TFieldType type) {
        value_ = std::move(stored);
        dataType_ = type;
    };
    switch (value.typeId()) {
        case QMetaType::Bool:
            return SetAsBoolean(value.toBool());
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Char:
            return SetAsInteger(value.toInt());
        case QMetaType::UInt:
            // Widened, since values above 2147483647 do not fit the qint32 of SetAsInteger.
            return store(QVariant::fromValue<qint64>(value.toUInt()), ftLongWord);
        case QMetaType::LongLong:
        case QMetaType::Long:
            return store(QVariant::fromValue<qint64>(value.toLongLong()), ftLargeint);
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            // Kept unsigned: the upper half of the range would turn negative in a qint64.
            return store(QVariant::fromValue<quint64>(value.toULongLong()), ftLargeint);
        case QMetaType::Double:
        case QMetaType::Float:
            return SetAsFloat(value.toDouble());
        case QMetaType::QString:
            return store(value, ftWideString);
        case QMetaType::QByteArray:
            return store(value, ftBlob);
        case QMetaType::QDate:
            return store(value, ftDate);
        case QMetaType::QTime:
            return store(value, ftTime);
        case QMetaType::QDateTime:
            return store(value, ftDateTime);
        default:
            throw Exception(QStringLiteral("Parametr %1: nieobsługiwany typ wartości (%2)")
                                .arg(name_, QString::fromLatin1(value.typeName())));
    }
}

void Param::Clear()
{
    value_ = QVariant();
}

void Param::AssignField(const Field& field)
{
    // AsVariant reads the row under the cursor at this moment; later moves leave the parameter
    // alone.
    value_ = field.AsVariant();
    dataType_ = field.DataType();
    name_ = field.FieldName();
}

void Param::Assign(const Param& other)
{
    if (&other == this)
        return;
    value_ = other.value_;
    dataType_ = other.dataType_;
    name_ = other.name_;
}

QString Param::AsString() const
{
    if (value_.isNull())
        return QString();
    // Tested before the stored type: as a plain integer, 12.34 would come out as 123400.
    if (dataType_ == ftCurrency)
        return CurrencyText(Currency{value_.toLongLong()});
    switch (value_.typeId()) {
        case QMetaType::Bool:
            return value_.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
            return FloatText(value_.toDouble());
        case QMetaType::QByteArray:
            return FromCp1250(value_.toByteArray());
        // Query quotes these date and time forms into the statement, so they are fixed patterns
        // and not the locale's.
        case QMetaType::QDate:
            return value_.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::QTime:
            return value_.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        case QMetaType::QDateTime:
            return value_.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        default:
            return value_.toString();
    }
}

}  // namespace harvoln
