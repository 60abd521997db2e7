#include "UserConfig.h"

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

}  // namespace platform
