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
    if (status_ == TransactionStatus::Committed || !InTransaction())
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
    try {
        sessionId_ = GetAsString(QStringLiteral("select connection_id()")).toULongLong();
    } catch (...) {
        status_ = TransactionStatus::Aborted;
        throw;
    }
    try {
        harvoln::Commit();
    } catch (const EDatabaseError& failure) {
        status_ = failure.Kind() == DatabaseErrorKind::ConnectionLost ? TransactionStatus::InDoubt
                                                                      : TransactionStatus::Aborted;
        throw;
    } catch (...) {
        status_ = TransactionStatus::Aborted;
        throw;
    }
    status_ = TransactionStatus::Committed;
}

}  // namespace harvoln
