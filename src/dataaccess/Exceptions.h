#pragma once
// Failures of the data-access layer and of the program. Each carries a class
// name, its own message and a help context; the query helpers add the facts
// of the statement a failure left (help context -1 marks a failure that has
// them), and the operator's text is formatted from those facts.
#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>
#include <vector>

namespace harvoln {

// The help context that marks a failure the query helpers have rewritten
// with its statement: it is rewritten once only.
inline constexpr int kRewrittenHelpContext = -1;

// One parameter of a failing statement, as the operator's text names it.
struct StatementParam {
    QString name;
    QString type;  // ftInteger, ftString, ...
    QString value;
};

// What the query helpers know of the statement a failure left.
struct FailedStatement {
    QString connection;    // the connection's name; empty without one
    QString routine;       // the helper it failed in: ExecQuery, OpenQuery, ...
    QString failureClass;  // the failure's class as it left: EDatabaseError, ...
    QString sql;           // empty when the failure came without a query
    std::vector<StatementParam> params;
};

class Exception : public std::exception {
public:
    explicit Exception(QString message, int helpContext = 0);
    ~Exception() override = default;

    // The name of the failure's class, as the rewritten messages show it.
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

    // What the operator reads: the head, then the failure with its
    // statement once rewritten, or else its own message.
    const QString& Message() const { return text_; }
    // The message the failure was thrown with: for a database error the
    // server's (or the client library's) own line.
    const QString& OwnMessage() const { return message_; }
    int HelpContext() const { return helpContext_; }
    bool Rewritten() const { return helpContext_ == kRewrittenHelpContext; }
    // The statement the failure left, once the query helpers added it.
    const std::optional<FailedStatement>& Statement() const { return statement_; }

    // Adds the statement's facts and marks the failure rewritten.
    void Rewrite(FailedStatement statement);
    // Plain words before the rest of the message.
    void SetHead(QString head);

    // The statement's part of the operator's text: its SQL and its
    // parameters; empty before Rewrite.
    QString StatementText() const;
    // The operator's text with `statementText` in the place of
    // StatementText() (a shorter form of it).
    QString MessageShowing(const QString& statementText) const;

    const char* what() const noexcept override { return utf8_.constData(); }

private:
    void Format();

    QString message_;
    QString head_;
    std::optional<FailedStatement> statement_;
    int helpContext_;
    QString text_;
    QByteArray utf8_;
};

// The silent abort: never rewritten, never shown.
class EAbort : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EAbort"); }
};

// What an error number of the server or its client library means to the
// program; the numbers themselves stay here.
enum class DatabaseErrorKind {
    Other,
    ConnectionLost,   // the connection broke or the server went away while waiting for an answer
    OutOfRange,       // a number that does not fit its column or its arithmetic (strict mode)
    TextTooLong,      // a text longer than its column (strict mode)
    Deadlock,         // also a Galera node's abort of a transaction that conflicts with another node's
    UnknownVariable,  // a system variable the server does not have
};

DatabaseErrorKind KindOfError(unsigned errorCode);

// An error reported by the database server or by its client library.
// Shown to the operator in the database error dialog.
class EDatabaseError : public Exception {
public:
    EDatabaseError(QString message, unsigned errorCode);
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
    // The server's (or client library's) error number; 0 when there is none.
    unsigned ErrorCode() const { return errorCode_; }
    DatabaseErrorKind Kind() const { return KindOfError(errorCode_); }

private:
    unsigned errorCode_;
};

// The message a failure carries: its own for ours and the standard library's,
// "Nieznany błąd." for anything else.
QString ExceptionMessage(std::exception_ptr failure);
// The message a failure was thrown with (OwnMessage: without the statement
// the query helpers added); otherwise as ExceptionMessage.
QString OwnExceptionMessage(std::exception_ptr failure);

}  // namespace harvoln
