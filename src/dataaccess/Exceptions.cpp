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

}  // namespace harvoln
