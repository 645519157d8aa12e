#pragma once
// The run's one transaction as a scope: begun on construction, rolled back
// when the scope is left without a commit. The destructor never throws: a
// rollback on a dead connection must not hide the failure that ended the run.
#include "merge/RunOutcome.h"

namespace harvoln {

class Transaction {
public:
    // Begins the transaction through the query helpers; a failure to begin
    // leaves no transaction behind.
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits; a failing commit leaves the scope to roll back, unless the
    // connection was lost on the way (Unknown). Reads the session's id
    // first: a commit in doubt is looked into by ending that session.
    void Commit();

    // NotSaved until it commits (its scope rolls it back, as after a failed
    // commit), then Saved; Unknown when the connection was lost while
    // committing: the server may have committed or not, the answer never
    // came.
    RunOutcome Outcome() const { return outcome_; }
    // The server's id of the session that committed (CONNECTION_ID()); 0
    // before Commit.
    unsigned long long SessionId() const { return sessionId_; }

private:
    RunOutcome outcome_ = RunOutcome::NotSaved;
    unsigned long long sessionId_ = 0;
};

}  // namespace harvoln
