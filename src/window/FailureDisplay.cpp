/*
 * Carries a caught exception to the operator: TApplication::notify catches what escapes event
 * delivery, and ShowException drops an EAbort and passes the rest to the installed handler or the
 * default box.
 */
#include "window/FailureDisplay.h"

#include "dataaccess/Exceptions.h"
#include "sqlhelpers/FailureText.h"
#include "window/Dialogs.h"

namespace harvoln {

namespace {

// Not owned: a handler must be uninstalled before it is destroyed.
ExceptionHandler* installedHandler = nullptr;

}  // namespace

ExceptionHandler* SetExceptionHandler(ExceptionHandler* handler)
{
    ExceptionHandler* former = installedHandler;
    installedHandler = handler;
    return former;
}

void ShowDefaultException(std::exception_ptr failure)
{
    ShowErrorBox(ApplicationTitle(), CappedFailureText(ExceptionMessage(failure)));
}

void ShowException(std::exception_ptr failure)
{
    if (!failure)
        return;
    try {
        // This inner try only sorts the failure by type. The display runs after it, so whatever
        // the display throws, even an EAbort, ends in the outer catch.
        try {
            std::rethrow_exception(failure);
        } catch (const EAbort&) {
            return;
        } catch (...) {
        }
        if (installedHandler != nullptr)
            installedHandler->HandleException(failure);
        else
            ShowDefaultException(failure);
    } catch (...) {
        // The display itself failed; there is nobody left to tell.
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
    }
    return false;
}

}  // namespace harvoln
