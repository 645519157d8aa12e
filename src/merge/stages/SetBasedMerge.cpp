/*
 * Runs the merge stages in a fixed order on one shared RunContext: customers are copied before
 * their opening balances are written, and documents are numbered last. The baselines returned by
 * the balances stage go both into run.state and straight to the numbering.
 */
#include "merge/stages/SetBasedMerge.h"

#include "merge/stages/BatchInsert.h"
#include "merge/stages/CustomerCopy.h"
#include "merge/stages/DocumentNumbering.h"
#include "merge/stages/OpeningBalances.h"
#include "sqlhelpers/SqlHelpers.h"

namespace harvoln {

// A positive maxStatementBytes wins; at zero or below, the limit comes from the server's
// max_allowed_packet.
void RunSetBasedStages(RunContext& run)
{
    // Read once: a batch statement is cut to fit it.
    run.statementLimit = run.options.maxStatementBytes > 0
                             ? run.options.maxStatementBytes
                             : StatementLimit(GetAsInteger(QStringLiteral("select @@max_allowed_packet")));
    CopyCustomers(run);
    const DocumentKeysBefore before = WriteOpeningBalances(run);
    run.state.requestKeyBefore = before.request;
    run.state.paymentKeyBefore = before.payment;
    run.state.latestRequestNumber = before.latestRequestNumber;
    run.state.latestPaymentNumber = before.latestPaymentNumber;
    NumberDocuments(run, before);
}

}  // namespace harvoln
