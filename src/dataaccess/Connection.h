#pragma once
// The one connection to a MySQL/MariaDB server, configured by a list of
// name=value parameter texts:
//   DriverID=MySQL, CharacterSet=cp1250, Server=, Port=, Database=,
//   User_Name=, Password=
// and, to have the server's certificate checked, SslCa= (a CA file, PEM)
// and/or SslFingerprint= (the certificate's SHA-1 fingerprint in hex);
// Socket= (the server's local socket) and Protocol= (TCP or SOCKET) as the
// mysql client's --socket and --protocol.
// An empty port means 3306; a port that is not a number means the client
// library's default.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <vector>

struct st_mysql;
struct st_mysql_res;

namespace harvoln {

class Query;
class StatementObserver;

// The raw result of one statement, stored whole in client memory.
struct StatementResult {
    QStringList columnNames;
    std::vector<int> columnTypes;  // the client library's column type codes
    std::vector<unsigned> columnFlags;
    std::vector<unsigned> columnCharsets;                        // character set numbers, 63 = binary
    std::vector<std::vector<std::unique_ptr<QByteArray>>> rows;  // null entry = NULL
};

// The port to connect to from the text of "Port=": empty means 3306, a
// text that is not a number 0 (the client library's default). A number no
// port can have fails with Exception.
unsigned PortFromParam(const QString& text);

class Connection {
public:
    // The longest a statement waits for a lock (table, metadata or row)
    // before it fails with the server's lock-wait error.
    static constexpr unsigned kLockWaitSeconds = 60;

    explicit Connection(QString name);
    ~Connection();  // closes, releases every query it still owns
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The component name, e.g. "Database1".
    const QString& Name() const { return name_; }

    QStringList& Params() { return params_; }
    const QStringList& Params() const { return params_; }
    // The value of "Name=value" in the parameter list ("" when absent).
    QString ParamValue(const QString& name) const;

    // Fails with EDatabaseError; a server, database or user name that cp1250
    // cannot hold fails with Exception before the server is contacted. A
    // password with letters beyond ASCII is tried in cp1250, then in UTF-8
    // (only in UTF-8 when cp1250 cannot hold it). Only authentication that
    // never sends the password readable is accepted, and TLS is used when
    // the server offers it; with a certificate check, a server without TLS
    // or with another certificate fails before the login is sent. The
    // session gets fixed settings, whatever the server's own: sql_mode
    // STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION, lock waits of at most
    // kLockWaitSeconds, isolation level REPEATABLE READ and no limit on the
    // rows a read returns (sql_select_limit, max_join_size); a session that
    // does not get them is closed. A read that draws a warning fails.
    void Open();
    void Close();  // closing a closed connection does nothing
    bool Connected() const { return mysql_ != nullptr; }

    // "BEGIN", "COMMIT", "ROLLBACK". StartTransaction inside a transaction
    // fails (the server would commit the open one). InTransaction answers
    // from our own record: set by StartTransaction, cleared by a successful
    // Commit and by
    // Rollback (also a failing one: the server drops the transaction of a
    // dead connection) and by Close.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    // Sends one statement text (already in cp1250). With wantRows the
    // result is returned: all its rows, or at most the first `keepRows`
    // when that is not negative (the others are read off the connection and
    // dropped, so a read of a whole table costs no memory for them). Fails
    // with EDatabaseError; a statement sent while another one waits for the
    // server (from the waiting handler) fails with Exception.
    std::unique_ptr<StatementResult> Execute(const QByteArray& statement, bool wantRows, long long keepRows = -1);

    // While a handler is set, the client library waits for each statement
    // on a thread of its own and `waiting` is called on this thread every
    // `every` until the statement has ended: a window stays responsive
    // through a statement that takes seconds. A failure thrown by `waiting`
    // goes on once the statement has ended. An empty handler: statements
    // run on the calling thread.
    static constexpr std::chrono::milliseconds kWaitingEvery{100};
    void SetWaitingHandler(std::function<void()> waiting, std::chrono::milliseconds every = kWaitingEvery);

    // A text as an SQL literal: cp1250, escaped for this connection, in
    // single quotes. Works also on a closed connection.
    QByteArray QuoteString(const QString& text) const;
    // The same, appended to `out`.
    void AppendQuoted(QByteArray& out, const QString& text) const;
    // The same without a connection: escaped as the client library escapes
    // for a single-byte code page with backslash escapes on.
    static QByteArray QuoteStringOffline(const QString& text);

    // Statement observers (wait cursor, tests). Not owned.
    void AddObserver(StatementObserver* observer);
    void RemoveObserver(StatementObserver* observer);

    // Queries not yet released (see Query).
    std::size_t OwnedQueryCount() const { return owned_.size(); }

    // The server's thread id of the open connection (0 when closed).
    unsigned long ThreadId() const;

    // From another thread, while a statement of this connection waits for
    // the server: breaks the wait off at once (the client library shuts
    // the socket; the server drops the session), and the statement fails.
    // Every later statement fails too, until Close. Not while Open or
    // Close runs; on a closed connection it does nothing.
    void Cancel();

    // What a login needs, read from the parameters (Connection.cpp).
    struct LoginSettings;

private:
    friend class Query;  // a query joins and leaves its owner itself
    // Tests shorten the lock waits; nothing else may.
    friend class ConnectionTestAccess;

    void Adopt(Query* query);
    void Release(Query* query);
    [[noreturn]] void RaiseError() const;
    // The client library's part of a statement: sends it, reads its result
    // into `result` (with wantRows; as Execute keeps its rows) and drains any
    // further results. False on a failure, whose error the connection holds.
    bool RunOnServer(const QByteArray& statement, bool wantRows, long long keepRows,
                     std::unique_ptr<StatementResult>& result);
    // RunOnServer on a thread of its own, calling the waiting handler
    // meanwhile.
    bool RunWhileWaiting(const QByteArray& statement, bool wantRows, long long keepRows,
                         std::unique_ptr<StatementResult>& result);
    // Fails with EDatabaseError naming the warnings of the last statement.
    [[noreturn]] void RaiseReadWarning() const;
    // The value of a name parameter in cp1250; fails with Exception when
    // cp1250 cannot hold it.
    QByteArray NameInCp1250(const QString& param) const;
    // Fails with Exception on a character set other than cp1250 or a name
    // that cp1250 cannot hold.
    LoginSettings ReadLoginSettings() const;

    QString name_;
    QStringList params_;
    st_mysql* mysql_ = nullptr;
    bool inTransaction_ = false;
    std::function<void()> waiting_;
    std::chrono::milliseconds waitingEvery_ = kWaitingEvery;
    bool busy_ = false;  // a statement waits for the server
    std::vector<StatementObserver*> observers_;
    std::set<Query*> owned_;

    static unsigned lockWaitSeconds_;  // kLockWaitSeconds unless a test says otherwise
};

}  // namespace harvoln
