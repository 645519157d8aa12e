#pragma once
// Module-level values of a merge run. They live for the program's lifetime;
// every set-up or run overwrites them.
#include <QString>

namespace harvoln {

class Connection;

extern Connection* Dc1;             // the connection the tool works with
extern QString BazaDocelowa;        // target database name, as typed
extern int OffsetUser;              // highest target U_INDEX before the copy
extern int Offset;                  // working value of stage 1
extern int OffsetGrupy;             // key of this run's merge group
extern int OffsetNumeracjiPz;       // numbering offset of payment requests
extern int OffsetNumeracjiOplat;    // numbering offset of payments
extern bool NumeracjaMiesieczna;    // target numbers documents per month

// BazaDocelowa as a quoted identifier: `name`, with backquotes doubled.
QString QuotedTarget();
QString QuoteIdentifier(const QString& name);

}  // namespace harvoln
