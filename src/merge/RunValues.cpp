/*
 * Holds the connection and target name shared across the program, and quotes names for SQL.
 */
#include "merge/RunValues.h"

namespace harvoln {

Connection* Dc1 = nullptr;
QString BazaDocelowa;

QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Undoubled, a backquote inside the name would end the identifier early.
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

QString QuotedTarget()
{
    return QuoteIdentifier(BazaDocelowa);
}

}  // namespace harvoln
