#pragma once
// An ordered list of typed values bound by position to the parameters of a
// statement: element n goes to the n-th distinct parameter name.
#include "dataaccess/TObject.h"
#include "dataaccess/Param.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace harvoln {

class TVarRec {
public:
    enum Kind {
        vtInteger,
        vtBoolean,
        vtChar,        // one 8-bit character
        vtExtended,    // extended-precision floating value
        vtString,      // short string: at most 255 bytes, read as UTF-8
        vtPointer,     // untyped address
        vtPChar,       // zero-terminated 8-bit text
        vtObject,      // object reference (fields and parameters bind)
        vtClass,       // class reference
        vtWideChar,    // one 16-bit character
        vtPWideChar,   // zero-terminated 16-bit text
        vtAnsiString,  // counted 8-bit string
        vtCurrency,    // four decimal places
        vtVariant,
        vtInterface,
        vtWideString,  // automation string (by address)
        vtInt64,
        vtUnicodeString,  // Unicode text
    };

    // The kinds the callers use, by implicit conversion.
    TVarRec(int value) : kind_(vtInteger), int_(value) {}
    TVarRec(double value) : kind_(vtExtended), float_(value) {}
    TVarRec(long double value) : kind_(vtExtended), float_(value) {}
    TVarRec(const QString& value) : kind_(vtUnicodeString), text_(value) {}
    TVarRec(bool value) : kind_(vtBoolean), bool_(value) {}
    TVarRec(qint64 value) : kind_(vtInt64), int64_(value) {}
    TVarRec(const char* value) : kind_(vtPChar), pointer_(value) {}

    // The other kinds, by name.
    static TVarRec Char(char value);
    static TVarRec ShortString(const QByteArray& bytes);  // at most 255 bytes
    static TVarRec Pointer(const void* address);
    static TVarRec PChar(const char* text);
    static TVarRec Object(const TObject* object);
    static TVarRec ClassRef(const void* classReference);
    static TVarRec WideChar(char16_t value);
    static TVarRec PWideChar(const char16_t* text);
    static TVarRec AnsiString(const QByteArray& bytes);
    static TVarRec CurrencyValue(Currency value);
    static TVarRec Variant(const QVariant& value);
    static TVarRec Interface(const void* reference);
    static TVarRec WideString(const char16_t* text);
    static TVarRec Int64(std::int64_t value);
    static TVarRec UnicodeString(const QString& value);

    Kind ValueKind() const { return kind_; }
    std::int32_t AsInteger() const { return int_; }
    bool AsBoolean() const { return bool_; }
    char AsChar() const { return char_; }
    long double AsExtended() const { return float_; }
    const QByteArray& AsBytes() const { return bytes_; }  // short and 8-bit strings
    const void* AsPointer() const { return pointer_; }    // pointer, PChar, class, PWideChar, interface, wide string
    const TObject* AsObject() const { return object_; }
    char16_t AsWideChar() const { return wchar_; }
    Currency AsCurrency() const { return currency_; }
    const QVariant& AsVariant() const { return variant_; }
    std::int64_t AsInt64() const { return int64_; }
    const QString& AsUnicodeString() const { return text_; }

private:
    explicit TVarRec(Kind kind) : kind_(kind) {}
    // A record of the kind with one payload member set.
    template <class T>
    static TVarRec With(Kind kind, T TVarRec::*member, T value);

    Kind kind_;
    std::int32_t int_ = 0;
    bool bool_ = false;
    char char_ = 0;
    long double float_ = 0;
    QByteArray bytes_;
    const void* pointer_ = nullptr;
    const TObject* object_ = nullptr;
    char16_t wchar_ = 0;
    Currency currency_;
    QVariant variant_;
    std::int64_t int64_ = 0;
    QString text_;
};

using ArgList = std::vector<TVarRec>;

}  // namespace harvoln
