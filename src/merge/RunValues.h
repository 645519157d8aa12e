#pragma once
// Values shared by the connection set-up and the merge run. Dc1 and
// BazaDocelowa live for the program's lifetime and every set-up overwrites
// them; the values of one run live in its RunState.
#include <QString>

namespace harvoln {

class Connection;

extern Connection* Dc1;       // the connection the tool works with
extern QString BazaDocelowa;  // target database name, as typed

// The values one merge run computes and its stages share.
struct RunState {
    int OffsetUser = 0;                        // highest target U_INDEX before the copy
    int lastCopiedUser = 0;                    // highest U_INDEX the run copied (OffsetUser when none)
    int OffsetGrupy = 0;                       // key of this run's merge group
    int OffsetNumeracjiPz = 0;                 // numbering offset of payment requests
    int OffsetNumeracjiOplat = 0;              // numbering offset of payments
    bool NumeracjaMiesieczna = false;          // target numbers documents per month
    QString groupName;                         // of this run's merge group, which tells its rows apart
    unsigned long long committingSession = 0;  // the server's id of the session whose commit is in doubt
    // The target's documents before the run: the highest keys and the
    // numbers of the latest ones, which the new ones continue; -1 where
    // the stages did not record them.
    int requestKeyBefore = 0;
    int paymentKeyBefore = 0;
    long long latestRequestNumber = -1;
    long long latestPaymentNumber = -1;
};

// BazaDocelowa as a quoted identifier: `name`, with backquotes doubled.
QString QuotedTarget();
QString QuoteIdentifier(const QString& name);

}  // namespace harvoln
