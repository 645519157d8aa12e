#pragma once
// The run's one transaction as a scope: begun on construction, rolled back
// when the scope is left without a commit. The destructor never throws: a
// rollback on a dead connection must not hide the failure that ended the run.
namespace harvoln {

enum class TransactionStatus {
    Active,  // begun, neither committed nor rolled back yet
    Committed,
    Aborted,  // rolled back, or to be when its scope ends
    InDoubt,  // the connection was lost while committing: the server may
              // have committed or not, the answer never came
};

class Transaction {
public:
    // Begins the transaction through the query helpers; a failure to begin
    // leaves no transaction behind.
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits; a failing commit leaves the scope to roll back, unless the
    // connection was lost on the way (InDoubt). Reads the session's id
    // first: a commit in doubt is looked into by ending that session.
    void Commit();

    TransactionStatus Status() const { return status_; }
    // The server's id of the session that committed (CONNECTION_ID()); 0
    // before Commit.
    unsigned long long SessionId() const { return sessionId_; }

private:
    TransactionStatus status_ = TransactionStatus::Active;
    unsigned long long sessionId_ = 0;
};

}  // namespace harvoln
