#include "Locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace programmer {

QString settingsFilePath() {
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is not a configuration folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder = QDir::home().filePath(QStringLiteral(".config"));
    }
    return QDir(folder).filePath(kIniFileName);
}

QStringList helpSearchDirs() {
    // Next to the program (the build tree), in the data folder of wherever the program is
    // installed (found from the program itself, so any install prefix works), then in the
    // data folder it was built for.
    const QString here = QCoreApplication::applicationDirPath();
    return {here, QDir::cleanPath(here + QStringLiteral("/" VORLIX_BIN_TO_DATA)),
            QStringLiteral(VORLIX_DATADIR)};
}

QString findHelpFile() {
    for (const QString& dir : helpSearchDirs()) {
        const QString path = QDir(dir).filePath(kHelpFileName);
        if (QFileInfo::exists(path)) {
            return QFileInfo(path).absoluteFilePath();
        }
    }
    return {};
}

}  // namespace programmer
