#include "RadLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
    // Next to the program (the build tree), in the data folder of wherever the program is
    // installed (found from the program itself, so any install prefix works), then in the
    // data folder it was built for.
    const QString here = QCoreApplication::applicationDirPath();
    return {here, QDir::cleanPath(here + QStringLiteral("/" VORLIX_BIN_TO_DATA)),
            QStringLiteral(VORLIX_DATADIR)};
}

QString FindHelpFile() {
    for (const QString& dir : HelpSearchDirs()) {
        const QString path = QDir(dir).filePath(kHelpFileName);
        if (QFileInfo::exists(path)) {
            return QFileInfo(path).absoluteFilePath();
        }
    }
    return {};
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
