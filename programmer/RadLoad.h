#pragma once

#include <QString>
#include <QStringList>

#include "platform/HelpViewer.h"
#include "platform/Platform.h"
#include "programmer/About.h"
#include "programmer/Main.h"
#include "programmer/OpenDialog.h"
#include "programmer/Port.h"
#include "programmer/Radcom.h"
#include "serial/CommDriver.h"
#include "serial/Sci.h"

namespace programmer {

inline const QString kAppTitle = QStringLiteral("RadLoad");
inline const QString kHelpFileName = QStringLiteral("radload.hlp");
inline const QString kIniFileName = QStringLiteral("RADLOAD.INI");

// The settings file: RADLOAD.INI in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), one per user whatever folder the program starts from.
QString SettingsFilePath();
// Where the help file is looked for: next to the program, then in the installed data folder.
QStringList HelpSearchDirs();
// The help file as the help engine will find it; empty when it is nowhere.
QString FindHelpFile();

// The program: its help engine and its five windows, created in their order and kept until
// it ends. Only the main window is ever shown by the program itself; the menu commands show
// the others. What the windows talk to (time, message boxes, the serial driver, the file
// dialog, the settings file) is handed in, so a test runs the very same program.
class RadLoad {
public:
    struct Options {
        QString iniFileName = SettingsFilePath();
        QStringList helpDirs = HelpSearchDirs();
        FileChooser chooser = RunOpenDialog;
    };

    RadLoad(const platform::Platform& p, serial::CommDriver& driver, Options options);
    ~RadLoad();
    RadLoad(const RadLoad&) = delete;
    RadLoad& operator=(const RadLoad&) = delete;

    // The application's title and the help file, set before any window exists.
    static void SetUpApplication();

    // Shows the main window; the program runs until it has closed.
    void Show();

    platform::HelpViewer HelpEngine;
    TForm1 Form1;
    TAboutBox AboutBox;
    TPortForm PortForm;
    // Takes the port object, created right after it, by reference only.
    TRadComForm RadComForm;
    serial::TSerial Serial;
};

}  // namespace programmer
