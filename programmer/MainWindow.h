#pragma once

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "loader/RunEnd.h"
#include "loader/RunSettings.h"
#include "platform/Platform.h"
#include "programmer/OpenDialog.h"

class QAction;
class QLabel;
class QMenu;

namespace platform {
class HelpViewer;
class WrappingLabel;
}  // namespace platform

namespace programmer {

class AboutBox;
class PathLabel;
class PortDialog;

// RADLOAD's main window. Its menu chooses the object file, the two options and the port,
// starts a programming run, opens the help and the About box, and leaves the program. It
// owns what a run reads when it starts: the port, the object file and the retain option
// (the check mark of "Retain User Programming Info"). Creating it loads the settings file;
// closing it stores them.
//
// Its menus and items carry object names for whoever drives the window from outside
// (fileMenu, openAction, exitAction, radioMenu, programAction, benchAction, retainAction,
// recordAction, optionsMenu, portAction, devicesAction, saveSettingsAction, helpMenu,
// contentsAction, aboutAction), as do
// its pictures and labels (radioPicture, logo, fileCaption, fileLabel, statusLine).
class MainWindow : public QMainWindow, public loader::RunSettings {
    Q_OBJECT
public:
    // The file-open dialog's state, which lives as long as the window does.
    struct OpenDialogState {
        QString filter;
        int filterIndex = 0;
        QString defaultExt = QStringLiteral("obj");
        QString initialDir;  // set once at start-up from the settings
        QString fileName;    // the path chosen last
    };

    // iniFileName: the settings file, read now and written at close. chooser: the file-open
    // dialog. help: the help engine, or none.
    MainWindow(const platform::Platform& p, QString iniFileName, FileChooser chooser,
               platform::HelpViewer* help, QWidget* parent = nullptr);

    // The windows the commands show, created after this one. A window not handed in leaves
    // its command doing nothing.
    void attachWindows(AboutBox* aboutBox, PortDialog* portDialog, QDialog* programmingWindow);
    // The Serial Devices dialog, which Options, Serial Devices shows.
    void attachDevicesDialog(QDialog* devicesDialog) { m_devicesDialog = devicesDialog; }
    // The bench window (Radio, Program Bench) and the run record's window (Radio, Run
    // Record): each shown beside this one, brought to the front when it is up already.
    void attachBenchWindow(QWidget* benchWindow) { m_benchWindow = benchWindow; }
    void attachRecordWindow(QWidget* recordWindow) { m_recordWindow = recordWindow; }

    // The bench window's rows' ports: read with the settings, stored with them at a close
    // while "Save Settings on Exit" is checked.
    const QStringList& benchPorts() const { return m_benchPorts; }
    void setBenchPorts(const QStringList& ports) { m_benchPorts = ports; }

    // loader::RunSettings
    QString portName() const override { return m_portName; }
    QString programFile() const override { return m_programFile; }
    QString programFolder() const override { return m_programFolder; }
    bool retainUserProgramming() const override;

    const QString& defaultDir() const { return m_defaultDir; }
    const QString& iniFileName() const { return m_iniFileName; }
    const OpenDialogState& openDialogState() const { return m_openDialog; }
    // Where the next Open starts: the folder of the file chosen last, else the initial folder,
    // else the current directory. A folder that does not exist gives the home folder.
    QString openStartFolder() const;

    // The help context number a menu item carries (0 for none).
    static int helpContext(const QAction* item);

    // The status line at the window's foot keeps the last run's end in view, whole: "RADIO.OBJ
    // programmed on COM1, 455 pages, 1:23", "Stopped at page 36: Time out error 2!". An end
    // longer than the window is wide takes more rows, and the window grows by them.
    void showRunEnd(const loader::RunEnd& end);
    // The run record could not take the run just shown: said after its end.
    void showRecordProblem(const QString& problem);
    QString statusLine() const;

    // Stores the settings as a close does and hides the window, asking nothing: a failed
    // write is reported on the error stream only. For a program told to end from outside.
    void closeWithoutAsking();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenu();
    void buildControls();
    // The radio keeps its distance from the window's right edge once the window is wider
    // than at start, and the file's path ends before the radio's drawn part.
    void layOutClientArea();
    // The status bar as tall as the rows of its line at the window's width, and the window
    // tall enough for them below the radio picture.
    void fitToStatusLine();
    // Connects a menu item to its handler, under the handler guard.
    void onTriggered(QAction* item, void (MainWindow::*handler)());

    // The menu's commands.
    void openFile();
    void exit();
    void programRadio();
    void showBench();
    void showRunRecord();
    void choosePort();
    void chooseDevices();
    void showHelpContents();
    void showAbout();

    // The settings file: read once while the window is created, written at each close. A
    // folder the file cannot hold is told through teller, or on the error stream without one.
    void readSettings();
    void writeSettings(bool save, platform::Dialogs* teller);

    platform::Dialogs& m_dialogs;
    QString m_iniFileName;
    FileChooser m_chooser;
    platform::HelpViewer* m_help;
    AboutBox* m_aboutBox = nullptr;
    PortDialog* m_portDialog = nullptr;
    QDialog* m_programmingWindow = nullptr;
    QDialog* m_devicesDialog = nullptr;
    QWidget* m_benchWindow = nullptr;
    QWidget* m_recordWindow = nullptr;
    QStringList m_benchPorts;

    QString m_portName;
    QString m_programFile;
    QString m_programFolder;  // where the chosen file and "boot.obj" are read from
    QString m_defaultDir;
    OpenDialogState m_openDialog;
    int m_failedCloses = 0;

    QMenu* m_fileMenu = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_fileSeparator = nullptr;
    QAction* m_exitAction = nullptr;
    QMenu* m_radioMenu = nullptr;
    QAction* m_programAction = nullptr;
    QAction* m_benchAction = nullptr;
    QAction* m_retainAction = nullptr;
    QAction* m_radioSeparator = nullptr;
    QAction* m_recordAction = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QAction* m_portAction = nullptr;
    QAction* m_devicesAction = nullptr;
    QAction* m_saveSettingsAction = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_contentsAction = nullptr;
    QAction* m_helpSeparator = nullptr;
    QAction* m_aboutAction = nullptr;
    QLabel* m_radioPicture = nullptr;
    QImage m_radioImage;  // the picture's pixels, to find where the radio is drawn
    QLabel* m_logo = nullptr;
    QLabel* m_fileCaption = nullptr;
    PathLabel* m_fileLabel = nullptr;
    platform::WrappingLabel* m_statusLine = nullptr;
};

// The open dialog's initial folder for a stored DefaultDir: a trailing separator is dropped
// unless the value is a root folder ("c:\", "/").
QString dialogFolder(const QString& defaultDir);

}  // namespace programmer
