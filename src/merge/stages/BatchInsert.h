#pragma once
// A multi-row insert sent in as few statements as the server's packet limit
// allows: rows are added whole, and the statement so far is sent before a
// row would take it over the limit. Rows are self-contained SQL text (every
// value written in place), so any cut between them means the same.
#include <QString>

#include <functional>

namespace harvoln {

// The longest statement a run sends: the server's max_allowed_packet less
// two bytes (the command byte, the end of the server's buffer), at most
// kLongestStatement.
int StatementLimit(long long maxAllowedPacket);
inline constexpr int kLongestStatement = 16 * 1024 * 1024;

// The refusal of a statement of `statementBytes` over `limit`: what needs it
// ("Zapis wiersza do tabeli Pz bazy docelowej"), the limit, and the
// max_allowed_packet that would take it.
QString StatementTooLong(const QString& what, long long statementBytes, int limit);

class BatchInsert {
public:
    // Where each statement goes once cut: `send` when given (a test reads
    // the cuts), else it runs on the shared connection.
    using Send = std::function<void(const QString& sql)>;

    // `head`: "insert ... values "; `table`: for the message when a single
    // row does not fit.
    BatchInsert(QString head, QString table, int limit, Send send = {});
    ~BatchInsert() = default;
    BatchInsert(const BatchInsert&) = delete;
    BatchInsert& operator=(const BatchInsert&) = delete;

    // One row, "(...)". Exception when it cannot fit a statement on its own.
    void Add(const QString& row);
    // Sends the rows not yet sent.
    void Flush();

    int Rows() const { return rows_; }

private:
    QString head_;
    QString table_;
    int limit_;
    Send send_;
    QString sql_;
    int rows_ = 0;
};

}  // namespace harvoln
