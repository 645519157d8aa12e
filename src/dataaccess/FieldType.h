#pragma once
// Data types of parameters and result fields. The names (ftString, ...) are
// the ones rewritten failure messages show.
#include <QString>

namespace harvoln {

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftSingle,
};

// "ftString" for ftString, and so on.
QString FieldTypeName(TFieldType type);

// True for the types a text assignment keeps (ftString, ftFixedChar,
// ftWideString, ftFixedWideChar).
bool IsTextType(TFieldType type);

// The data type of a result column from the client library's column type
// code, its flags and its character set number (63 = binary).
TFieldType FieldTypeOf(int columnType, unsigned flags, unsigned charsetNumber);

}  // namespace harvoln
