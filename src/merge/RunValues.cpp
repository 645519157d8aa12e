#include "merge/RunValues.h"

namespace harvoln {

Connection* Dc1 = nullptr;
QString BazaDocelowa;
int OffsetUser = 0;
int Offset = 0;
int OffsetGrupy = 0;
int OffsetNumeracjiPz = 0;
int OffsetNumeracjiOplat = 0;
bool NumeracjaMiesieczna = false;

QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

QString QuotedTarget()
{
    return QuoteIdentifier(BazaDocelowa);
}

}  // namespace harvoln
