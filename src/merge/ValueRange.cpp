/*
 * Guards the columns the run writes from both ends. A number computed here is checked before it is
 * narrowed to int, and the server's error numbers for a value that does not fit are recognised, so
 * that such a failure can be given a Polish head.
 */
#include "merge/ValueRange.h"

#include "dataaccess/Exceptions.h"

#include <climits>

namespace harvoln {

int CheckedColumnValue(long long value, const QString& column)
{
    // Compared while still long long: 2147483647 passes and 2147483648 throws, where the cast
    // alone would wrap it to a negative number.
    if (value < INT_MIN || value > INT_MAX)
        throw Exception(QStringLiteral("Łączenie wyliczyło dla kolumny %1 wartość %2, która wykracza poza zakres "
                                       "liczb całkowitych (od %3 do %4).")
                            .arg(column)
                            .arg(value)
                            .arg(INT_MIN)
                            .arg(INT_MAX));
    return static_cast<int>(value);
}

bool IsOutOfRangeError(unsigned errorCode)
{
    constexpr unsigned kOutOfRangeForColumn = 1264;   // ER_WARN_DATA_OUT_OF_RANGE, strict mode
    constexpr unsigned kArithmeticOutOfRange = 1690;  // ER_DATA_OUT_OF_RANGE
    constexpr unsigned kTextTooLong = 1406;           // ER_DATA_TOO_LONG, strict mode
    return errorCode == kOutOfRangeForColumn || errorCode == kArithmeticOutOfRange || errorCode == kTextTooLong;
}

QString OutOfRangeHead()
{
    // Ends in a line break, so that text appended to it starts on its own line.
    return QStringLiteral(
        "Wartość zapisywana przy łączeniu (przesunięty klucz, numer lub dopisany tekst) nie mieści się w kolumnie "
        "bazy docelowej.\r\n");
}

}  // namespace harvoln
