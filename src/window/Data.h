#pragma once
// The data module: the one database connection of the program, the wait
// cursor shown while its statements run, and the database error dialog that
// becomes the application's failure display while the module exists.
#include "dataaccess/Connection.h"
#include "window/FailureDisplay.h"
#include "window/WaitCursor.h"

#include <QObject>

namespace harvoln {

class TData1 : public QObject, private ExceptionHandler {
    Q_OBJECT

public:
    explicit TData1(QObject* parent = nullptr);
    ~TData1() override;

private:
    // Declared before the connection, which may still send a statement
    // while it is destroyed.
    TWaitCursor FDGUIxWaitCursor1;

public:
    Connection Database1;

private:
    // FDGUIxErrorDialog1: a database error in the database error dialog,
    // anything else in the standard error box.
    void HandleException(std::exception_ptr failure) override;

    ExceptionHandler* formerHandler_;
};

// The data module, while it exists.
extern TData1* Data1;

}  // namespace harvoln
