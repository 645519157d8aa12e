/*
 * Translates a result column's type code, flags and character set into the TFieldType that the
 * rest of the data access code works with, and that type into a printable name. Query::Run calls
 * the mapping once per column while it builds its fields, and Param::SetAsString asks for the text
 * types before it changes a type. The functions are stateless apart from one constant table.
 */
#include "FieldType.h"

#include <array>
#include <mysql.h>

namespace harvoln {

QString FieldTypeName(TFieldType type)
{
    // The type's value is the index, so the entries must keep the enum's order; the size follows
    // ftSingle and would miss an enumerator added after it.
    static const std::array<const char*, ftSingle + 1> names = {
        "ftUnknown",    "ftString",   "ftSmallint",  "ftInteger",  "ftWord",          "ftBoolean",
        "ftFloat",      "ftCurrency", "ftBCD",       "ftDate",     "ftTime",          "ftDateTime",
        "ftBytes",      "ftVarBytes", "ftAutoInc",   "ftBlob",     "ftMemo",          "ftFixedChar",
        "ftWideString", "ftLargeint", "ftTimeStamp", "ftFMTBcd",   "ftFixedWideChar", "ftWideMemo",
        "ftLongWord",   "ftShortint", "ftByte",      "ftExtended", "ftSingle",
    };
    // A negative value wraps to a huge index, so the one comparison catches both ends.
    const auto index = static_cast<std::size_t>(type);
    return index < names.size() ? QString::fromLatin1(names[index]) : QStringLiteral("ftUnknown");
}

bool IsTextType(TFieldType type)
{
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftFixedWideChar;
}

TFieldType FieldTypeOf(int columnType, unsigned flags, unsigned charsetNumber)
{
    const bool isUnsigned = (flags & UNSIGNED_FLAG) != 0;
    // CHAR and BINARY, or TEXT and BLOB, share a type code; the character set alone separates
    // them.
    const bool binary = charsetNumber == 63;
    switch (static_cast<enum_field_types>(columnType)) {
        case MYSQL_TYPE_TINY:
            return isUnsigned ? ftByte : ftShortint;
        case MYSQL_TYPE_SHORT:
            return isUnsigned ? ftWord : ftSmallint;
        // 24 bits fit a signed 32-bit integer with or without a sign.
        case MYSQL_TYPE_INT24:
            return ftInteger;
        case MYSQL_TYPE_LONG:
            return isUnsigned ? ftLongWord : ftInteger;
        case MYSQL_TYPE_LONGLONG:
            return ftLargeint;
        case MYSQL_TYPE_YEAR:
            return ftSmallint;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            return ftFMTBcd;
        case MYSQL_TYPE_FLOAT:
            return ftSingle;
        case MYSQL_TYPE_DOUBLE:
            return ftFloat;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            return ftDate;
        case MYSQL_TYPE_TIME:
            return ftTime;
        case MYSQL_TYPE_DATETIME:
            return ftDateTime;
        case MYSQL_TYPE_TIMESTAMP:
            return ftTimeStamp;
        case MYSQL_TYPE_BIT:
            return ftBytes;
        case MYSQL_TYPE_STRING:
            return binary ? ftBytes : ftString;
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_VAR_STRING:
            return binary ? ftVarBytes : ftString;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_GEOMETRY:
            return binary ? ftBlob : ftMemo;
        default:
            return ftString;  // NULL, ENUM, SET, JSON: read as text
    }
}

}  // namespace harvoln
