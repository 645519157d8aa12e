#pragma once
// The run's one transaction as a scope: begun on construction, rolled back
// when the scope is left without a commit. The destructor never throws: a
// rollback on a dead connection must not hide the failure that ended the run.
namespace harvoln {

class Transaction {
public:
    // Begins the transaction through the query helpers; a failure to begin
    // leaves no transaction behind.
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits; a failing commit leaves the scope to roll back.
    void Commit();

    bool Committed() const { return done_; }

    // The connection was lost while committing: the server may have
    // committed or not, the answer never came.
    bool CommitOutcomeUnknown() const { return outcomeUnknown_; }

private:
    bool done_ = false;
    bool outcomeUnknown_ = false;
};

}  // namespace harvoln
