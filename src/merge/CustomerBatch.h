#pragma once
// One batch of copied customers, as the opening balances and contract
// transfer read them from the target: in key order, at most kBatchCustomers.
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace harvoln {

// One of a customer's name and address columns, as the requests get it: a
// text the connection's code page holds goes as it is, any other as UTF-8
// in hex for the server to convert, so that no letter is lost on the way.
struct NameValue {
    bool null = true;
    bool hex = false;  // text holds UTF-8 in hex
    QString text;
};

// In the order of the request's columns (PZ_NAZWISKO ... PZ_ADR_MIEJSCOWOSC).
using NameAndAddress = std::array<NameValue, 7>;

struct BatchCustomer {
    int idx = 0;                    // U_INDEX in the target
    double z = 0;                   // U_SALDOZALEGLE, the overdue balance
    double s = 0;                   // U_SALDO, the balance (negative: the customer owes)
    NameAndAddress nameAndAddress;  // read only when it may get a request
};

using CustomerBatch = std::vector<BatchCustomer>;

// Where the contracts of a batch's customers are looked up by owner: the
// source's contract table when an index starts with the owner, else a
// working copy of its owners, dates and keys with such an index.
struct ContractCandidates {
    QString table;
};

// The working tables of the contract transfer, made once per run.
ContractCandidates PrepareContractTransfer();

// The source's contracts of the batch's customers: for each customer that
// has one, its latest contract (the latest date concluded, then the highest
// key) is copied under the next key below `nextKey`, in customer order.
// Returns the lowest key given (or `nextKey` when none).
int TransferLatestContracts(const CustomerBatch& batch, int offsetUser, int nextKey, const QStringList& columns,
                            const ContractCandidates& candidates);

}  // namespace harvoln
