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
