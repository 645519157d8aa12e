#pragma once
// Failures of the data-access layer and of the program. Each carries a class
// name, a message and a help context; the query helpers rewrite the message
// of a failure in flight (help context -1 marks a rewritten one).
#include <QByteArray>
#include <QString>
#include <exception>

namespace harvoln {

class Exception : public std::exception {
public:
    explicit Exception(QString message, int helpContext = 0);
    ~Exception() override = default;

    // The name of the failure's class, as the rewritten messages show it.
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

    const QString& Message() const { return message_; }
    void SetMessage(QString message);
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int helpContext) { helpContext_ = helpContext; }

    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
    int helpContext_;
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

}  // namespace harvoln
