/*
 * Builds the tagged records that carry statement arguments. The factories pass a kind and a
 * pointer to the matching payload member to With, which fills that one member and leaves the
 * others at their defaults. Several kinds share a member, so the kind alone tells a reader how to
 * interpret it.
 */
#include "ArgList.h"

namespace harvoln {

template <class T>
TVarRec TVarRec::With(Kind kind, T TVarRec::*member, T value)
{
    TVarRec rec(kind);
    rec.*member = std::move(value);
    return rec;
}

TVarRec TVarRec::Char(char value)
{
    return With(vtChar, &TVarRec::char_, value);
}
// A short string holds at most 255 bytes; longer input is cut there.
TVarRec TVarRec::ShortString(const QByteArray& bytes)
{
    return With(vtString, &TVarRec::bytes_, bytes.left(255));
}
TVarRec TVarRec::Pointer(const void* address)
{
    return With(vtPointer, &TVarRec::pointer_, address);
}
// The template argument is explicit because the member is a const void* and the text a const
// char*, from which T could not be deduced. Only the address is kept, so the text must outlive the
// record's use.
TVarRec TVarRec::PChar(const char* text)
{
    return With<const void*>(vtPChar, &TVarRec::pointer_, text);
}
TVarRec TVarRec::Object(const TObject* object)
{
    return With(vtObject, &TVarRec::object_, object);
}
TVarRec TVarRec::ClassRef(const void* classReference)
{
    return With(vtClass, &TVarRec::pointer_, classReference);
}
TVarRec TVarRec::WideChar(char16_t value)
{
    return With(vtWideChar, &TVarRec::wchar_, value);
}
TVarRec TVarRec::PWideChar(const char16_t* text)
{
    return With<const void*>(vtPWideChar, &TVarRec::pointer_, text);
}
// Shares bytes_ with ShortString but keeps the full length.
TVarRec TVarRec::AnsiString(const QByteArray& bytes)
{
    return With(vtAnsiString, &TVarRec::bytes_, bytes);
}
TVarRec TVarRec::CurrencyValue(Currency value)
{
    return With(vtCurrency, &TVarRec::currency_, value);
}
TVarRec TVarRec::Variant(const QVariant& value)
{
    return With(vtVariant, &TVarRec::variant_, value);
}
TVarRec TVarRec::Interface(const void* reference)
{
    return With(vtInterface, &TVarRec::pointer_, reference);
}
TVarRec TVarRec::WideString(const char16_t* text)
{
    return With<const void*>(vtWideString, &TVarRec::pointer_, text);
}
// Takes std::int64_t by name: where that type is long and qint64 is long long, the implicit
// constructors would be ambiguous.
TVarRec TVarRec::Int64(std::int64_t value)
{
    return With(vtInt64, &TVarRec::int64_, value);
}
TVarRec TVarRec::UnicodeString(const QString& value)
{
    return With(vtUnicodeString, &TVarRec::text_, value);
}

}  // namespace harvoln
