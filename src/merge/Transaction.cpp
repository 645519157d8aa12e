#include "merge/Transaction.h"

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
    harvoln::Commit();
    done_ = true;
}

}  // namespace harvoln
