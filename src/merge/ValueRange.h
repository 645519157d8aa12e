#pragma once
// Keys and numbers the run computes itself go into 32-bit integer columns:
// one that does not fit ends the run instead of wrapping around.
#include <QString>

namespace harvoln {

// `value` as the int it is; Exception naming the column when it does not fit.
int CheckedColumnValue(long long value, const QString& column);

// The server's errors for a value that leaves its column's range (or its
// arithmetic's, or a text its column's length): the failure in flight gets
// a Polish head saying so.
bool IsOutOfRangeError(unsigned errorCode);
QString OutOfRangeHead();

}  // namespace harvoln
