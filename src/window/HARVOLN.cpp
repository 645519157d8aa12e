// HARVOLN: merges one billing database into another on the same server.
#include "dataaccess/SecretKeeping.h"
#include "window/Data.h"
#include "window/FailureDisplay.h"
#include "window/Glowny.h"
#include "window/StartUp.h"

#include <QtGlobal>

int main(int argc, char** argv)
{
    // The password field may hold a password at any time.
    harvoln::KeepSecretsOutOfCrashDumps();
    // Laid out in pixels at 96 dots per inch: no rescaling for the screen.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    harvoln::TApplication application(argc, argv);
    harvoln::ConfigureApplication(application);

    harvoln::TData1 data;
    harvoln::TForm1 form;
    form.show();
    return application.exec();
}
