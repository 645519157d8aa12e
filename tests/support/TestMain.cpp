// The default main() of the test programs. Nothing else may be defined in
// this file: a suite that defines main() itself must not pull it in (see
// tests/support/CMakeLists.txt).
#include "support/TestMain.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    return harvoln::test::RunTests<QCoreApplication>(argc, argv);
}
