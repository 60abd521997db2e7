#include "UserConfig.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>
#include <vector>

namespace platform {

QString userConfigFilePath(const QString& fileName) {
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is not a configuration folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder = QDir::home().filePath(QStringLiteral(".config"));
    }
    return QDir(folder).filePath(fileName);
}

QString userDataFilePath(const QString& fileName) {
    QString folder = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is not a data folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder = QDir::home().filePath(QStringLiteral(".local/share"));
    }
    return QDir(QDir(folder).filePath(QStringLiteral("vorlix"))).filePath(fileName);
}

QString userName() {
    // The account the program runs as, whatever the environment says.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return qEnvironmentVariable("USER");
}

QStringList programDataFolders() {
    const QString here = QCoreApplication::applicationDirPath();
    // The macro must be a string literal, since it is joined to "/" at compile time.
    return {here, QDir::cleanPath(here + QStringLiteral("/" VORLIX_BIN_TO_DATA)),
            QStringLiteral(VORLIX_DATADIR)};
}

}  // namespace platform
