#pragma once
// The application's failure display: what happens to a failure that leaves
// an event handler. The silent abort shows nothing; otherwise the installed
// handler (the data module's database error dialog) shows it or, with none
// installed, the standard error box captioned with the application's title.
// Either shows at most 64 KiB of the message (CappedFailureText).
#include <QApplication>
#include <QString>
#include <exception>

namespace harvoln {

class ExceptionHandler {
public:
    virtual ~ExceptionHandler() = default;
    virtual void HandleException(std::exception_ptr failure) = 0;
};

// Installs the application's handler (nullptr: none); returns the former one.
ExceptionHandler* SetExceptionHandler(ExceptionHandler* handler);

// Shows a failure that left an event handler.
void ShowException(std::exception_ptr failure);
// The standard error box: application title, error sign, message, one OK.
void ShowDefaultException(std::exception_ptr failure);

// Runs an event handler; whatever fails in it goes to the failure display.
template <typename Handler>
void Guarded(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

// The application object: a failure that reaches the event loop goes to the
// failure display and the loop goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace harvoln
