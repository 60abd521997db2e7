#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QString>

#include "platform/Platform.h"
#include "programmer/OpenDialog.h"
#include "programmer/RunSettings.h"

class QAction;
class QLabel;
class QMenu;

namespace platform {
class HelpViewer;
}

namespace programmer {

class TAboutBox;
class TPortForm;

// RADLOAD's main window. Its menu chooses the object file, the two options and the port,
// starts a programming run, opens the help and the About box, and leaves the program. It
// owns what a run reads when it starts: PortName, ProgramFile and the retain option (the
// check mark of "Retain User Programming Info"). Creating it loads the settings file;
// closing it stores them.
class TForm1 : public QMainWindow, public RunSettings {
    Q_OBJECT
public:
    // iniFileName: the settings file, read now and written at close. chooser: the file-open
    // dialog. help: the help engine, or none.
    TForm1(const platform::Platform& p, QString iniFileName, FileChooser chooser,
           platform::HelpViewer* help, QWidget* parent = nullptr);

    // The windows the commands show, created after this one. A window not handed in leaves
    // its command doing nothing.
    void AttachWindows(TAboutBox* aboutBox, TPortForm* portForm, QDialog* radComForm);

    // RunSettings
    QString PortName() const override { return m_portName; }
    QString ProgramFile() const override { return m_programFile; }
    bool RetainUserProgramming() const override;

    const QString& DefaultDir() const { return m_defaultDir; }
    // The port the next run opens, as the Port command would leave it (batch use).
    void SetPortName(const QString& name) { m_portName = name; }
    const QString& IniFileName() const { return m_iniFileName; }

    // Menu and window handlers.
    void Open1Click();
    void Exit1Click();
    void ProgramSystemInfo1Click();
    void PreserveProgrammingInfo1Click();
    void Port1Click();
    void SaveSettingsonExit1Click();
    void Getlost1Click();
    void About1Click();
    void FormCreate();
    void FormClose();

    void ReadIniFile();
    void WriteIniFile(bool save);

    // The file-open dialog's state, which lives as long as the window does.
    struct OpenDialogState {
        QString filter;
        int filterIndex = 0;
        QString defaultExt = QStringLiteral("obj");
        QString initialDir;  // set once at start-up from the settings
        QString fileName;    // the path chosen last
    };
    OpenDialogState OpenDialog1;
    // Where the next Open starts: the folder of the file chosen last, else the initial folder,
    // else the current directory. A folder that does not exist gives the home folder.
    QString OpenStartFolder() const;

    // Controls, as laid out.
    QMenu* File1;
    QAction* Open1;
    QAction* N1;
    QAction* Exit1;
    QMenu* Radio1;
    QAction* ProgramSystemInfo1;
    QAction* PreserveProgrammingInfo1;
    QMenu* Options1;
    QAction* Port1;
    QAction* SaveSettingsonExit1;
    QMenu* Help1;
    QAction* Getlost1;
    QAction* N2;
    QAction* About1;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Label1;
    QLabel* Label2;

    // The help context number a menu item carries (0 for none).
    static int HelpContext(const QAction* item);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildControls();
    // Connects a menu item to its handler, under the handler guard.
    void OnClick(QAction* item, void (TForm1::*handler)());

    platform::Dialogs& m_dialogs;
    QString m_iniFileName;
    FileChooser m_chooser;
    platform::HelpViewer* m_help;
    TAboutBox* m_aboutBox = nullptr;
    TPortForm* m_portForm = nullptr;
    QDialog* m_radComForm = nullptr;

    QString m_portName;
    QString m_programFile;
    QString m_defaultDir;
    int m_failedCloses = 0;
};

// The open dialog's initial folder for a stored DefaultDir: a trailing separator is dropped
// unless the value is a root folder ("c:\", "/").
QString DialogFolder(const QString& defaultDir);

}  // namespace programmer
