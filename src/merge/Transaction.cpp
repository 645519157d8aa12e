#include "merge/Transaction.h"

#include "dataaccess/Exceptions.h"
#include "sqlhelpers/SqlHelpers.h"

namespace harvoln {

Transaction::Transaction()
{
    StartTransaction();
}

Transaction::~Transaction()
{
    if (outcome_ == RunOutcome::Saved || !InTransaction())
        return;
    try {
        Rollback();
    } catch (...) {
        // A dead connection drops the transaction by itself; the operator
        // needs to see what broke the run, not this.
    }
}

void Transaction::Commit()
{
    // Read before COMMIT, over the same session: once the connection is
    // lost, only the server can tell which of its sessions was ours.
    sessionId_ = GetAsString(QStringLiteral("select connection_id()")).toULongLong();
    try {
        harvoln::Commit();
    } catch (const EDatabaseError& failure) {
        if (failure.Kind() == DatabaseErrorKind::ConnectionLost)
            outcome_ = RunOutcome::Unknown;
        throw;
    }
    outcome_ = RunOutcome::Saved;
}

}  // namespace harvoln
