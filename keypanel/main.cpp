// KEYPANEL: the keypad panel on the port named by the first argument ("COM2", else COM1).
#include <QStringList>

#include "keypanel/Panel.h"
#include "platform/Dialogs.h"
#include "platform/HandlerGuard.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "serial/QtCommDriver.h"

int main(int argc, char** argv) {
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Remote"));
    platform::QtDialogs dialogs(QStringLiteral("Remote"));
    app.setReporter(&dialogs);
    platform::QtScheduler scheduler(&dialogs);
    serial::QtCommDriver driver(scheduler);
    const platform::Platform platform{scheduler, dialogs};

    keypanel::TForm1 form(platform, driver, QCoreApplication::arguments().mid(1));
    form.show();
    return app.exec();
}
