#pragma once
// The second stage: each copied customer's balance as payment requests or a
// payment, its latest contract with it, batch by batch.
#include "merge/MergeFrame.h"
#include "merge/stages/StatementWriter.h"
#include "sqlhelpers/SqlStatement.h"

#include <QDate>

namespace harvoln {

// The target's documents before any opening balance: the highest keys, and
// the numbers of the latest documents (by date, then by key), which the new
// ones continue.
struct DocumentKeysBefore {
    int request = 0;  // Pz
    int payment = 0;  // Oplaty
    int latestRequestNumber = 0;
    int latestPaymentNumber = 0;
};

// Finds where the latest contracts are looked up, records the numbering
// baselines, then writes the opening balances and transfers the latest
// contracts, batch by batch.
DocumentKeysBefore WriteOpeningBalances(RunContext& run);

// The read of a batch of copied customers of the target `T`, keys above
// `after` up to `last`, at most `batchCustomers`: each one's key, its
// opening-balance amounts as the server reads and subtracts its balances
// (overdue, the debt beyond it, a credit; NULL for none), then, for a
// customer that may get a request, its name and address columns as hex of
// their bytes where each is at most `inlineNameBytes` long, and whether one
// is longer.
SqlStatement CustomerBatchQuery(const QString& T, int after, int last, int inlineNameBytes, int batchCustomers);

// The rows it writes, as their text (every value a literal in place).

// Year-month-day: every MySQL and MariaDB server takes it for a DATE column,
// whatever the operator's locale.
struct BalanceDates {
    explicit BalanceDates(const QDate& today);
    QString today;
    QString yesterday;
    QString due;  // of a debt not yet due
};

// One payment request of an opening balance: overdue ones were issued and
// fell due yesterday, the others are issued today, due in 21 days. The
// amount goes as the text the server gave, which it reads back exactly into
// a DECIMAL column and to the nearest value into a floating one.
struct RequestRow {
    int customer = 0;
    bool overdue = false;
    QString amount;
    int number = 0;
    QString names;  // as BatchCustomer::names
};

// "insert `T`.Pz(...) values ", then a row per request.
QString RequestsHead(const QString& T);
void AppendRequestRow(StatementWriter& row, const BalanceDates& dates, const RequestRow& request,
                      const QString& numberSuffix);

// "insert `T`.PzPozycje(...) values ", then one position per request.
QString RequestPositionsHead(const QString& T);
void AppendRequestPositionRow(StatementWriter& row, int requestKey, const QString& amount);

// "insert `T`.Oplaty(...) values ", then a payment per credit.
QString PaymentsHead(const QString& T);
void AppendPaymentRow(StatementWriter& row, const BalanceDates& dates, int customer, const QString& amount);

}  // namespace harvoln
