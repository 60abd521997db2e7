#include "RadLoad.h"

#include <QCoreApplication>
#include <QDir>

namespace programmer {

QString SettingsFilePath() {
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is not a configuration folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder = QDir::home().filePath(QStringLiteral(".config"));
    }
    return QDir(folder).filePath(kIniFileName);
}

QStringList HelpSearchDirs() {
    return {QCoreApplication::applicationDirPath(), QStringLiteral(VORLIX_DATADIR)};
}

void RadLoad::SetUpApplication() {
    QCoreApplication::setApplicationName(kAppTitle);
}

RadLoad::RadLoad(const platform::Platform& p, serial::CommDriver& driver, Options options)
    : HelpEngine(p.dialogs, kHelpFileName, options.helpDirs),
      Form1(p, options.iniFileName, options.chooser, &HelpEngine),
      AboutBox(p),
      PortForm(),
      RadComForm(p, Serial, Form1),
      Serial(driver, p.dialogs) {
    Form1.AttachWindows(&AboutBox, &PortForm, &RadComForm);
}

RadLoad::~RadLoad() {
    // The radio window switches the radio off and closes the port when it goes away; the
    // port object must still be there for that.
    if (RadComForm.isVisible()) {
        RadComForm.hide();
    }
}

void RadLoad::Show() {
    Form1.show();
}

}  // namespace programmer
