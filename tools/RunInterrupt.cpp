#include "RunInterrupt.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"

namespace harvoln {

void RunInterrupt::Interrupt(int signal)
{
    int none = 0;
    // A second Ctrl-C while the first one rolls back changes nothing.
    if (!signal_.compare_exchange_strong(none, signal))
        return;
    const std::lock_guard lock(mutex_);
    if (threadId_ == 0 || committing_)
        return;
    try {
        // The same server, user and certificate checks as the run's own.
        Connection canceller(QStringLiteral("Przerwanie"));
        canceller.Params() = params_;
        canceller.Open();
        canceller.Execute(QByteArrayLiteral("KILL QUERY ") + QByteArray::number(static_cast<qulonglong>(threadId_)),
                          false);
    } catch (...) {
        // Nothing to say: the run still stops before its next statement.
    }
}

bool RunInterrupt::Stopped(RunOutcome outcome) const
{
    return Signal() != 0 && outcome != RunOutcome::Saved && outcome != RunOutcome::Unknown;
}

void RunInterrupt::BeforeStatement(Connection& connection, const QByteArray& statement)
{
    const std::lock_guard lock(mutex_);
    if (signal_.load() != 0 && statement != QByteArrayLiteral("ROLLBACK"))
        throw Exception(QStringLiteral("Przerwano"));
    params_ = connection.Params();
    threadId_ = connection.ThreadId();
    committing_ = statement == QByteArrayLiteral("COMMIT");
}

void RunInterrupt::AfterStatement(Connection&)
{
    const std::lock_guard lock(mutex_);
    threadId_ = 0;
    committing_ = false;
}

void RunInterrupt::BeforeConnect(Connection&)
{
    if (signal_.load() != 0)
        throw Exception(QStringLiteral("Przerwano"));
}

}  // namespace harvoln
