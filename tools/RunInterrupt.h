#pragma once
// Ctrl-C or SIGTERM during a run: the statement in flight is cancelled from
// a connection of its own (KILL QUERY), and every later statement but
// ROLLBACK is refused, so the merge frame rolls back. A COMMIT already on
// its way is left alone: the check of a lost commit decides about it.
#include "dataaccess/StatementObserver.h"
#include "merge/MergeRun.h"

#include <QStringList>
#include <atomic>
#include <mutex>

namespace harvoln {

class RunInterrupt : public StatementObserver {
public:
    // On the thread that waits for the signals. Only the first one counts.
    void Interrupt(int signal);

    // The first signal that came; 0 when none.
    int Signal() const { return signal_.load(); }
    // Whether the run ended because of a signal, with nothing saved.
    bool Stopped(RunOutcome outcome) const;
    // 128 + the signal, as a shell reports a program the signal ended.
    int ExitCode() const { return 128 + Signal(); }

    void BeforeStatement(Connection& connection, const QByteArray& statement) override;
    void AfterStatement(Connection& connection) override;
    void BeforeConnect(Connection& connection) override;

private:
    std::atomic<int> signal_{0};
    // Held while a statement starts or ends and while one is cancelled, so
    // that a cancel never hits the statement after the one it meant.
    std::mutex mutex_;
    QStringList params_;          // of the connection whose statement runs
    unsigned long threadId_ = 0;  // its server thread; 0: none running
    bool committing_ = false;
};

}  // namespace harvoln
