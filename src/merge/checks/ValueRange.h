#pragma once
// Keys and numbers the run computes itself go into 32-bit integer columns:
// one that does not fit ends the run instead of wrapping around. (A value
// the server finds too large gets its head from FailureHead.)
#include <QString>

namespace harvoln {

// `value` as the int it is; Exception naming the column when it does not fit.
int CheckedColumnValue(long long value, const QString& column);

}  // namespace harvoln
