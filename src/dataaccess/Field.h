#pragma once
// One column of an opened result, read at the cursor's row.
#include "FieldType.h"
#include "TObject.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace harvoln {

class Query;

class Field : public TObject {
public:
    Field(const Query* owner, int index, QString name, TFieldType type);

    const QString& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Index() const { return index_; }

    bool IsNull() const;
    // NULL reads as "".
    QString AsString() const;
    // A numeric or date NULL reads as 0. A text column is read as a decimal
    // integer: an empty, NULL or non-numeric text fails (Exception). A
    // decimal or floating value converts only when whole; a fraction, or a
    // value outside 32 bits, fails rather than being rounded or cut.
    std::int32_t AsInteger() const;
    // NULL reads as 0.0; a non-numeric text fails (Exception).
    double AsFloat() const;
    // The value in the form a parameter takes it (null for NULL).
    QVariant AsVariant() const;

private:
    const QByteArray* Raw() const;  // nullptr for NULL

    const Query* owner_;
    int index_;
    QString name_;
    TFieldType type_;
};

}  // namespace harvoln
