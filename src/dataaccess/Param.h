#pragma once
// One statement parameter: a name, a data type and a value that may be NULL.
#include "FieldType.h"
#include "TObject.h"

#include <QString>
#include <QVariant>
#include <cstdint>

namespace harvoln {

class Field;

// Fixed point with four decimal places: a count of ten-thousandths.
struct Currency {
    std::int64_t tenThousandths = 0;
    friend bool operator==(Currency, Currency) = default;
};

class Param : public TObject {
public:
    explicit Param(QString name = QString());

    const QString& Name() const { return name_; }
    void SetName(QString name) { name_ = std::move(name); }

    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType type) { dataType_ = type; }

    // Each setter stores the value and sets the data type: integer
    // ftInteger, boolean ftBoolean, floating ftFloat, currency ftCurrency.
    // A text sets ftString unless the type is already a text type.
    // A variant sets the type that matches it; a null variant clears.
    void SetAsInteger(std::int32_t value);
    void SetAsBoolean(bool value);
    void SetAsFloat(double value);
    void SetAsCurrency(Currency value);
    void SetAsString(const QString& value);
    void SetAsVariant(const QVariant& value);

    // NULL, keeping the data type.
    void Clear();
    bool IsNull() const { return value_.isNull(); }

    // Value and data type from the field; the field's name becomes ours.
    void AssignField(const Field& field);
    // Value and data type (and name) from another parameter.
    void Assign(const Param& other);

    // NULL gives "", a boolean "True"/"False", anything else its usual form
    // (floating values with a point, whatever the locale).
    QString AsString() const;

    // The stored value: null for NULL; qint32/bool/double/QString/QDate/
    // QDateTime/qint64; for ftCurrency a qint64 count of ten-thousandths.
    const QVariant& Value() const { return value_; }

private:
    QString name_;
    TFieldType dataType_ = ftUnknown;
    QVariant value_;
};

// "-12.3400": a currency value with its four decimals.
QString CurrencyText(Currency value);
// A floating value with a point: the fewest digits that read back as the
// same value.
QString FloatText(double value);

}  // namespace harvoln
