// RADLOAD: programs a firmware image into a VORLIX radio through the service cable.
#include "platform/Dialogs.h"
#include "platform/HandlerGuard.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "programmer/RadLoad.h"
#include "serial/QtCommDriver.h"

int main(int argc, char** argv) {
    platform::GuardedApplication app(argc, argv);
    programmer::RadLoad::SetUpApplication();
    platform::QtDialogs dialogs(programmer::kAppTitle);
    app.setReporter(&dialogs);
    platform::QtScheduler scheduler(&dialogs);
    serial::QtCommDriver driver(scheduler);
    const platform::Platform platform{scheduler, dialogs};

    programmer::RadLoad radload(platform, driver, {});
    radload.Show();
    return app.exec();
}
