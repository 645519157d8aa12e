/*
 * Decides from two column type texts whether the target column can take the source column's values
 * unchanged. Both texts are parsed into a name, arguments and a sign flag, and the source's name
 * then picks the rule: integer, decimal, floating, text or binary, time, or enum and set. Each
 * rule compares sizes through the small helpers above it. A pair that no rule accepts is refused,
 * and a type without a rule of its own needs an identical target. Nothing is kept between calls.
 */
#include "merge/checks/ColumnTypes.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace harvoln {

namespace {

// A column type taken apart: "decimal(12,2) unsigned" -> decimal, {12, 2},
// unsigned.
struct ColumnType {
    QString name;
    // In the order written; enum and set members keep their quotes.
    QStringList args;
    bool isUnsigned = false;
};

ColumnType Parse(const QString& text)
{
    ColumnType type;
    const QString lower = text.trimmed().toLower();
    const qsizetype open = lower.indexOf(u'(');
    // The last bracket, since an enum member may hold one itself, as in enum('a)','b').
    const qsizetype close = lower.lastIndexOf(u')');
    type.name = (open < 0 ? lower.section(u' ', 0, 0) : lower.left(open)).trimmed();
    if (open >= 0 && close > open) {
        // Enum and set members are quoted and may hold commas.
        static const QRegularExpression arg(QStringLiteral("'(?:[^']|'')*'|[^,]+"));
        auto it = arg.globalMatch(lower.mid(open + 1, close - open - 1));
        while (it.hasNext())
            type.args.append(it.next().captured().trimmed());
    }
    // Only the text after the arguments is searched, so an enum member spelled 'unsigned' does not
    // set the flag.
    const QString rest = close >= 0 ? lower.mid(close + 1) : lower.mid(type.name.size());
    type.isUnsigned = rest.contains(QStringLiteral("unsigned"));
    return type;
}

// The argument as a number, or `missing` when it is absent or no number: value() gives an empty
// string past the end of the list, and that does not convert.
long long Arg(const ColumnType& type, int index, long long missing)
{
    bool ok = false;
    const long long value = type.args.value(index).toLongLong(&ok);
    return ok ? value : missing;
}

// Bits of an integer type; none for any other type.
std::optional<int> IntegerBits(const QString& name)
{
    if (name == QStringLiteral("tinyint") || name == QStringLiteral("bool") || name == QStringLiteral("boolean"))
        return 8;
    if (name == QStringLiteral("smallint"))
        return 16;
    if (name == QStringLiteral("mediumint"))
        return 24;
    if (name == QStringLiteral("int") || name == QStringLiteral("integer"))
        return 32;
    if (name == QStringLiteral("bigint"))
        return 64;
    return std::nullopt;
}

// Decimal digits of the largest value of an integer type.
int IntegerDigits(int bits, bool isUnsigned)
{
    // Mediumint ends at 8388607 signed (7 digits) and 16777215 unsigned (8); bigint needs 19 or
    // 20. For the other sizes the sign does not change the count.
    switch (bits) {
        case 8:
            return 3;
        case 16:
            return 5;
        case 24:
            return isUnsigned ? 8 : 7;
        case 32:
            return 10;
        default:
            return isUnsigned ? 20 : 19;
    }
}

// Characters (or bytes) a text or binary type holds; none for other types.
std::optional<long long> Capacity(const ColumnType& type, bool binary)
{
    // `binary` picks the family of names, so a text type asked about as binary has no capacity,
    // and the other way round.
    const QString& n = type.name;
    if (n == (binary ? QStringLiteral("binary") : QStringLiteral("char")))
        return Arg(type, 0, 1);
    if (n == (binary ? QStringLiteral("varbinary") : QStringLiteral("varchar")))
        return Arg(type, 0, 0);
    const QString kind = binary ? QStringLiteral("blob") : QStringLiteral("text");
    if (n == QStringLiteral("tiny") + kind)
        return 255;
    if (n == kind)
        return 65535;
    if (n == QStringLiteral("medium") + kind)
        return 16777215;
    if (n == QStringLiteral("long") + kind)
        return 4294967295LL;
    return std::nullopt;
}

// An int unsigned fits a signed bigint (64 > 32) but not a signed int; a signed source never fits
// an unsigned target.
bool IntegerHolds(int targetBits, bool targetUnsigned, int sourceBits, bool sourceUnsigned)
{
    if (sourceUnsigned == targetUnsigned)
        return targetBits >= sourceBits;
    // A signed target needs one bit more for an unsigned source; an unsigned
    // one takes no negative value at all.
    return sourceUnsigned && targetBits > sourceBits;
}

bool DecimalHolds(const ColumnType& target, const ColumnType& source)
{
    // True only for a signed source and an unsigned target, which would lose the negative values.
    if (source.isUnsigned != target.isUnsigned && !source.isUnsigned)
        return false;
    const long long tp = Arg(target, 0, 10), ts = Arg(target, 1, 0);
    const long long sp = Arg(source, 0, 10), ss = Arg(source, 1, 0);
    // Digits after and before the point are compared apart. decimal(12,4) cannot hold
    // decimal(12,2), as it leaves 8 digits before the point where 10 are needed; decimal(14,4)
    // can.
    return ts >= ss && tp - ts >= sp - ss;
}

// Fractional digits of a time type: datetime(3) -> 3.
long long Fraction(const ColumnType& type)
{
    return Arg(type, 0, 0);
}

}  // namespace

bool ColumnHolds(const QString& targetType, const QString& sourceType)
{
    const ColumnType t = Parse(targetType);
    const ColumnType s = Parse(sourceType);

    // The display width plays no part here: int(11) and int(10) are both 32 bits.
    if (const std::optional<int> sourceBits = IntegerBits(s.name)) {
        if (const std::optional<int> targetBits = IntegerBits(t.name))
            return IntegerHolds(*targetBits, t.isUnsigned, *sourceBits, s.isUnsigned);
        if (t.name == QStringLiteral("decimal") || t.name == QStringLiteral("numeric")) {
            if (t.isUnsigned && !s.isUnsigned)
                return false;
            // An int needs 10 digits before the point: decimal(12,2) has 12 - 2 = 10 and holds it,
            // decimal(10,2) has 8 and does not.
            return Arg(t, 0, 10) - Arg(t, 1, 0) >= IntegerDigits(*sourceBits, s.isUnsigned);
        }
        // Every integer of up to 32 bits is exact in a double.
        if (t.name == QStringLiteral("double") && t.args.isEmpty())
            return *sourceBits <= 32 && !(t.isUnsigned && !s.isUnsigned);
        return false;
    }
    if (s.name == QStringLiteral("decimal") || s.name == QStringLiteral("numeric")) {
        if (t.name == QStringLiteral("decimal") || t.name == QStringLiteral("numeric"))
            return DecimalHolds(t, s);
        return false;
    }
    if (s.name == QStringLiteral("float") || s.name == QStringLiteral("double")) {
        // With a precision given on either side, as in double(10,2), name and arguments must
        // match; the sign may differ only towards a signed target.
        if (!s.args.isEmpty() || !t.args.isEmpty())
            return t.name == s.name && t.args == s.args && (t.isUnsigned == s.isUnsigned || !t.isUnsigned);
        if (t.isUnsigned && !s.isUnsigned)
            return false;
        // A double takes both kinds, a float only another float, since a double's value would be
        // rounded in it.
        return t.name == QStringLiteral("double") || (s.name == QStringLiteral("float") && t.name == s.name);
    }
    // Both sides are measured with the same flag, so text goes only into text and bytes only into
    // bytes. varchar(60) fits varchar(80), but not char(40) or varbinary(80).
    for (const bool binary : {false, true}) {
        if (const std::optional<long long> source = Capacity(s, binary)) {
            const std::optional<long long> target = Capacity(t, binary);
            return target && *target >= *source;
        }
    }
    // A datetime keeps the whole date and adds a midnight time.
    if (s.name == QStringLiteral("date"))
        return t.name == QStringLiteral("date") || t.name == QStringLiteral("datetime");
    if (s.name == QStringLiteral("datetime"))
        return t.name == QStringLiteral("datetime") && Fraction(t) >= Fraction(s);
    // Accepted one way only: a datetime's years reach far beyond a timestamp's, so the datetime
    // rule above does not take a timestamp target.
    if (s.name == QStringLiteral("timestamp"))
        return (t.name == QStringLiteral("timestamp") || t.name == QStringLiteral("datetime"))
               && Fraction(t) >= Fraction(s);
    if (s.name == QStringLiteral("time"))
        return t.name == QStringLiteral("time") && Fraction(t) >= Fraction(s);
    if (s.name == QStringLiteral("enum") || s.name == QStringLiteral("set")) {
        if (t.name != s.name)
            return false;
        // The target may list more members, or the same ones in another order; one missing member
        // refuses the pair.
        for (const QString& member : s.args)
            if (!t.args.contains(member))
                return false;
        return true;
    }
    // Anything else only as it is.
    return t.name == s.name && t.args == s.args && t.isUnsigned == s.isUnsigned;
}

}  // namespace harvoln
