#pragma once
// Whether a target column can take every value of a source column, judged
// from the two column types as the server describes them
// (information_schema.COLUMNS.COLUMN_TYPE: "int(11) unsigned",
// "decimal(12,2)", "varchar(60)", "datetime(3)", "enum('a','b')", ...). A
// copy into a narrower column would cut, round or refuse values: "49.9949"
// into DECIMAL(12,2) becomes 49.99, a DATETIME into a DATE loses its time.
#include <QString>

namespace harvoln {

bool ColumnHolds(const QString& targetType, const QString& sourceType);

}  // namespace harvoln
