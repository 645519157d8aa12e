// The window tests run under the program's own application object, set up
// as at start-up (title, style, font), on the offscreen platform.
#include "support/TestMain.h"
#include "window/FailureDisplay.h"
#include "window/StartUp.h"

namespace {

class ConfiguredApplication : public harvoln::TApplication {
public:
    ConfiguredApplication(int& argc, char** argv) : TApplication(argc, argv) { harvoln::ConfigureApplication(*this); }
};

}  // namespace

int main(int argc, char** argv)
{
    return harvoln::test::RunTests<ConfiguredApplication>(argc, argv);
}
