/*
 * Keeps a failure's message, head and statement facts apart and rebuilds the operator's text from
 * them after each change, so Rewrite and SetHead may come in either order. Readers get the cached
 * text and its UTF-8 copy. The free functions sort error numbers into kinds and turn a caught
 * failure into words.
 */
#include "Exceptions.h"

namespace harvoln {

// text_ is copied from message_ and utf8_ encoded from text_, so the class must declare them in
// that order.
Exception::Exception(QString message, int helpContext)
    : message_(std::move(message)), helpContext_(helpContext), text_(message_), utf8_(text_.toUtf8())
{
}

void Exception::Rewrite(FailedStatement statement)
{
    // Replaces the facts of an earlier call; message_ stays as thrown, which OwnMessage relies on.
    statement_ = std::move(statement);
    helpContext_ = kRewrittenHelpContext;
    Format();
}

void Exception::SetHead(QString head)
{
    head_ = std::move(head);
    Format();
}

QString Exception::StatementText() const
{
    if (!statement_)
        return {};
    QString params;
    // Values go in unescaped: id, ftInteger and 7 give the line id [ftInteger] = "7".
    for (const StatementParam& param : statement_->params)
        params += QStringLiteral("\r\n") + param.name + QStringLiteral(" [") + param.type + QStringLiteral("] = \"")
                  + param.value + QLatin1Char('"');
    if (!params.isEmpty())
        params = QStringLiteral("\r\n    SQL Params: \r\n") + params;
    return statement_->sql + params + QStringLiteral("\r\n");
}

// The headings are the query helpers' own, as they name themselves.
QString Exception::MessageShowing(const QString& statementText) const
{
    // Without facts, statementText is ignored.
    if (!statement_)
        return head_ + message_;
    return head_ + QStringLiteral("Error in \"SqlHelpers -> ") + statement_->connection + QLatin1Char('.')
           + statement_->routine + QStringLiteral("\":\r\n    Error type: ") + statement_->failureClass
           + QStringLiteral("\r\n    Error message:\r\n\r\n") + message_
           + QStringLiteral("\r\n\r\n    TFDQuery.SQL:\r\n\r\n") + statementText;
}

void Exception::Format()
{
    text_ = MessageShowing(StatementText());
    // what() points into this buffer, so a pointer taken before a change must not be used after
    // it.
    utf8_ = text_.toUtf8();
}

DatabaseErrorKind KindOfError(unsigned errorCode)
{
    switch (errorCode) {
        case 2006:  // CR_SERVER_GONE_ERROR
        case 2013:  // CR_SERVER_LOST
        case 2055:  // CR_SERVER_LOST_EXTENDED
            return DatabaseErrorKind::ConnectionLost;
        case 1264:  // ER_WARN_DATA_OUT_OF_RANGE
        case 1690:  // ER_DATA_OUT_OF_RANGE
            return DatabaseErrorKind::OutOfRange;
        case 1406:  // ER_DATA_TOO_LONG
            return DatabaseErrorKind::TextTooLong;
        case 1213:  // ER_LOCK_DEADLOCK
            return DatabaseErrorKind::Deadlock;
        case 1193:  // ER_UNKNOWN_SYSTEM_VARIABLE
            return DatabaseErrorKind::UnknownVariable;
        default:
            return DatabaseErrorKind::Other;
    }
}

EDatabaseError::EDatabaseError(QString message, unsigned errorCode)
    : Exception(std::move(message)), errorCode_(errorCode)
{
}

QString ExceptionMessage(std::exception_ptr failure)
{
    try {
        // The failure must not be null. Exception is caught before its base std::exception, which
        // would otherwise take it.
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Nieznany błąd.");
}

QString OwnExceptionMessage(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return e.OwnMessage();
    } catch (...) {
    }
    // Anything but an Exception is rethrown there once more.
    return ExceptionMessage(failure);
}

}  // namespace harvoln
