#pragma once
// One batch of copied customers, as the opening balances and contract
// transfer read them from the target: in key order, at most kBatchCustomers.
#include <QString>

#include <vector>

namespace harvoln {

// Customers per batch of opening balances and contracts: few statements
// per customer (a batch's inserts are cut by the packet limit, not by its
// customers), and the window handles its events after each of them.
inline constexpr int kBatchCustomers = 4000;

struct BatchCustomer {
    int idx = 0;  // U_INDEX in the target
    // Opening-balance amounts as the server reads and subtracts the
    // customer's balances, to the last digit of their column; empty for none.
    QString overdue;    // U_SALDOZALEGLE, when above 0
    QString notYetDue;  // the debt (-U_SALDO) beyond the overdue part
    QString credit;     // U_SALDO, when above 0 and nothing is overdue
    // ", <name>, <first name>, ... <town>": the customer's name and address
    // columns as literals of their bytes, for its requests; empty for a
    // customer without one.
    QString names;
    // A name too long to write in place: `names` holds NULLs, and the server
    // copies the names into the requests once they are written.
    bool namesInServer = false;
};

using CustomerBatch = std::vector<BatchCustomer>;

}  // namespace harvoln
