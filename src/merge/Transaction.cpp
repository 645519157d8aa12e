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
    if (done_ || !InTransaction())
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
    try {
        harvoln::Commit();
    } catch (const EDatabaseError& failure) {
        // The client library's codes for a connection lost or gone while
        // waiting for the answer.
        constexpr unsigned kServerGone = 2006, kServerLost = 2013, kServerLostExtended = 2055;
        const unsigned code = failure.ErrorCode();
        outcomeUnknown_ = code == kServerGone || code == kServerLost || code == kServerLostExtended;
        throw;
    }
    done_ = true;
}

}  // namespace harvoln
