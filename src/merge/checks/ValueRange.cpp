/*
 * Narrows a computed 64-bit number to int, or throws before anything is cut off.
 */
#include "merge/checks/ValueRange.h"

#include "dataaccess/Exceptions.h"

#include <climits>

namespace harvoln {

int CheckedColumnValue(long long value, const QString& column)
{
    // Compared while still 64 bits wide: 2147483647 passes, 2147483648 throws, where a cast first
    // would hide the overflow.
    if (value < INT_MIN || value > INT_MAX)
        throw Exception(QStringLiteral("Łączenie wyliczyło dla kolumny %1 wartość %2, która wykracza poza zakres "
                                       "liczb całkowitych (od %3 do %4).")
                            .arg(column)
                            .arg(value)
                            .arg(INT_MIN)
                            .arg(INT_MAX));
    return static_cast<int>(value);
}

}  // namespace harvoln
