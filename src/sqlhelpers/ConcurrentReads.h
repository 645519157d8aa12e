#pragma once
// Reads that need nothing the program's own transaction wrote, run on a
// session of their own on a thread of their own while the program goes on
// with Database: the server works on both at once. The session logs in
// with the same parameters (server, user, certificate checks) and reads
// one consistent snapshot. It is only a way to save time: where it cannot
// do its reads, the caller does them itself.
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

namespace harvoln {

class Connection;
class Query;

class ConcurrentReads {
public:
    // Starts at once: the session is opened on its thread, then the reads
    // run there one after another.
    ConcurrentReads(const QStringList& params, QStringList reads);
    // A read still running is broken off; the session is closed.
    ~ConcurrentReads();
    ConcurrentReads(const ConcurrentReads&) = delete;
    ConcurrentReads& operator=(const ConcurrentReads&) = delete;

    // Waits until the reads have ended, calling `waiting` every tenth of a
    // second meanwhile. The first row of each read, in order, NULL as a
    // null text and no row as an empty list; nothing when the session
    // could not open or a read failed (why: Failure()).
    std::optional<std::vector<QStringList>> Results(const std::function<void()>& waiting);
    std::exception_ptr Failure() const { return failure_; }

private:
    void Run();
    void Join();

    QStringList params_;
    QStringList reads_;
    std::vector<QStringList> results_;
    std::exception_ptr failure_;
    std::unique_ptr<Connection> session_;
    std::mutex mutex_;     // over `opened_` and `stopping_`
    bool opened_ = false;  // the session may be cancelled
    bool stopping_ = false;
    std::unique_ptr<QThread> thread_;
};

// The first row of a query's result as ConcurrentReads gives it.
QStringList FirstRowOf(Query& query);

}  // namespace harvoln
