#pragma once
// The body of every test program's main(): the Qt application object of the
// suite's choice, then all GoogleTest cases. The default main() (TestMain.cpp)
// uses QCoreApplication; a suite with widgets defines its own main() with
//     return harvoln::test::RunTests<QApplication>(argc, argv);
// Tests run offscreen: QT_QPA_PLATFORM is set to "offscreen" when unset, so
// also the test listing at build time needs no display.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

namespace harvoln::test {

template <class Application>
int RunTests(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    }
    ::testing::InitGoogleTest(&argc, argv);
    Application application(argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace harvoln::test
