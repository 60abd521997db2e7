/*
 * Resolves the user's settings path and the data folders from the environment, the program's
 * location and build-time strings; nothing is created or checked for existence.
 */
#include "UserConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

namespace platform {

QString userConfigFilePath(const QString& fileName) {
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is not a configuration folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder = QDir::home().filePath(QStringLiteral(".config"));
    }
    return QDir(folder).filePath(fileName);
}

QStringList programDataFolders() {
    const QString here = QCoreApplication::applicationDirPath();
    // The macro must be a string literal, since it is joined to "/" at compile time.
    return {here, QDir::cleanPath(here + QStringLiteral("/" VORLIX_BIN_TO_DATA)),
            QStringLiteral(VORLIX_DATADIR)};
}

}  // namespace platform
