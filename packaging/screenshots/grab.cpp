// Draws a program's window as the package's screenshot shows it, on Qt's offscreen platform:
//
//   vorlix-grab radload OBJECT-FILE OUT.png   RADLOAD's main window with OBJECT-FILE chosen
//   vorlix-grab keypanel OUT.png              KEYPANEL on COM1 (VORLIX_COM1 names the radio)
//
// The windows are the programs' own, built from the same libraries; the picture is taken once
// the window has shown the radio's answers.
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include <QAction>

#include "keypanel/KeypadPanel.h"
#include "platform/GuardedApplication.h"
#include "platform/Platform.h"
#include "platform/QtDialogs.h"
#include "platform/QtScheduler.h"
#include "programmer/RadLoad.h"
#include "serial/QtCommDriver.h"

namespace {

int usage() {
    std::fputs("usage: vorlix-grab radload OBJECT-FILE OUT.png | keypanel OUT.png\n", stderr);
    return 64;
}

// Saves the window's picture after the given time and ends the program.
void grabLater(QWidget& window, const QString& out, int ms, int& rc) {
    QTimer::singleShot(ms, &window, [&window, out, &rc] {
        if (!window.grab().save(out, "PNG")) {
            std::fprintf(stderr, "vorlix-grab: cannot write %s\n", qPrintable(out));
            rc = 1;
        }
        QCoreApplication::exit(rc);
    });
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    if (args.isEmpty()) {
        return usage();
    }
    const QString which = args.takeFirst();
    if (!((which == QLatin1String("radload") && args.size() == 2) ||
          (which == QLatin1String("keypanel") && args.size() == 1))) {
        return usage();
    }

    platform::GuardedApplication app(argc, argv);
    platform::QtDialogs dialogs(QStringLiteral("vorlix-grab"));
    app.setReporter(&dialogs);
    platform::QtScheduler scheduler(&dialogs);
    serial::QtCommDriver driver(scheduler);
    const platform::Platform platform{scheduler, dialogs};
    int rc = 0;

    if (which == QLatin1String("radload")) {
        // A settings file of its own, so the picture shows the first start's settings.
        QTemporaryDir config;
        programmer::RadLoad::setUpApplication();
        const QString objectFile = args[0];
        programmer::RadLoad::Options options;
        options.iniFileName = config.filePath(QStringLiteral("RADLOAD.INI"));
        options.chooser = [objectFile](QWidget*, const programmer::OpenDialogRequest&) {
            return std::optional<QString>(objectFile);
        };
        programmer::RadLoad radload(platform, driver, options);
        radload.show();
        // File, Open as the user chooses it.
        radload.mainWindow().findChild<QAction*>(QStringLiteral("openAction"))->trigger();
        grabLater(radload.mainWindow(), args[1], 500, rc);
        return app.exec();
    }

    QApplication::setApplicationName(QStringLiteral("Remote"));
    keypanel::KeypadPanel panel(platform, driver, {QStringLiteral("COM1")});
    panel.show();
    // The first display answer comes 300 ms after the start.
    grabLater(panel, args[0], 1500, rc);
    return app.exec();
}
