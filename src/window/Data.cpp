#include "window/Data.h"

#include "dataaccess/Exceptions.h"
#include "merge/RunValues.h"
#include "sqlhelpers/FailureText.h"
#include "sqlhelpers/SqlHelpers.h"
#include "window/Dialogs.h"

namespace harvoln {

TData1* Data1 = nullptr;

TData1::TData1(QObject* parent) : QObject(parent), Database1(QStringLiteral("Database1"))
{
    setObjectName(QStringLiteral("Data1"));
    Database1.Params() << QStringLiteral("DriverID=MySQL");
    Database1.AddObserver(&FDGUIxWaitCursor1);
    formerHandler_ = SetExceptionHandler(this);
    Data1 = this;
}

TData1::~TData1()
{
    if (Data1 == this)
        Data1 = nullptr;
    SetExceptionHandler(formerHandler_);
    // Nothing may go on using the connection once it is gone.
    if (Dc1 == &Database1)
        Dc1 = nullptr;
    if (Database == &Database1)
        Database = nullptr;
    try {
        Database1.Close();
    } catch (...) {
    }
    Database1.RemoveObserver(&FDGUIxWaitCursor1);
}

void TData1::HandleException(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EDatabaseError& e) {
        // A failing batch statement names a whole run's rows: megabytes
        // behind the details button are of no use to anyone.
        ShowDatabaseErrorDialog(CappedFailureText(e.Message()));
        return;
    } catch (...) {
    }
    ShowDefaultException(failure);
}

}  // namespace harvoln
