#include "sqlhelpers/ConcurrentReads.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"
#include "dataaccess/Query.h"

#include <QDeadlineTimer>
#include <QThread>

namespace harvoln {

namespace {

// The reads take their rows as they stand when the first one starts: a
// transaction that only reads, none of it locked.
const QByteArray kSnapshot = QByteArrayLiteral("START TRANSACTION READ ONLY, WITH CONSISTENT SNAPSHOT");

}  // namespace

QStringList FirstRowOf(Query& query)
{
    QStringList row;
    if (query.IsEmpty())
        return row;
    for (int i = 0; i < query.FieldCount(); ++i)
        row << (query.Fields(i).IsNull() ? QString() : query.Fields(i).AsString());
    return row;
}

ConcurrentReads::ConcurrentReads(const QStringList& params, QStringList reads)
    : params_(params), reads_(std::move(reads))
{
    // A thread Qt starts: what Qt keeps per thread is set up and let go of
    // as Qt expects.
    thread_.reset(QThread::create([this] { Run(); }));
    thread_->start();
}

ConcurrentReads::~ConcurrentReads()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        if (opened_)
            session_->Cancel();
    }
    Join();
}

void ConcurrentReads::Run()
{
    try {
        auto session = std::make_unique<Connection>(QStringLiteral("Odczyty równoległe"));
        session->Params() = params_;
        session->Open();
        {
            const std::lock_guard lock(mutex_);
            session_ = std::move(session);
            opened_ = true;
            if (stopping_)
                return;
        }
        session_->Execute(kSnapshot, false);
        for (const QString& read : reads_) {
            Query query(nullptr, session_.get());
            query.AddSQL(read);
            query.Open();
            results_.push_back(FirstRowOf(query));
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void ConcurrentReads::Join()
{
    if (!thread_)
        return;
    thread_->wait();
    thread_.reset();
    // Closed on this thread, once nothing else may use it.
    const std::lock_guard lock(mutex_);
    opened_ = false;
    session_.reset();
}

std::optional<std::vector<QStringList>> ConcurrentReads::Results(const std::function<void()>& waiting)
{
    while (thread_ && !thread_->wait(QDeadlineTimer(Connection::kWaitingEvery.count())))
        if (waiting)
            waiting();
    Join();
    if (failure_ || results_.size() != static_cast<std::size_t>(reads_.size()))
        return std::nullopt;
    return results_;
}

}  // namespace harvoln
