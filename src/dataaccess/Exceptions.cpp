#include "Exceptions.h"

namespace harvoln {

Exception::Exception(QString message, int helpContext)
    : message_(std::move(message)), utf8_(message_.toUtf8()), helpContext_(helpContext)
{
}

void Exception::SetMessage(QString message)
{
    message_ = std::move(message);
    utf8_ = message_.toUtf8();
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
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Nieznany błąd.");
}

}  // namespace harvoln
