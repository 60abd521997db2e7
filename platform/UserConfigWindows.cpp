/*
 * Builds per-user file paths from environment variables, with folders under the home directory as
 * fallback, and asks Windows for the login name. Paths are only put together: no folder is created
 * or checked for existence.
 */
#include "UserConfig.h"

#include <windows.h>

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

namespace platform {

QString userConfigFilePath(const QString& fileName) {
    QString folder = qEnvironmentVariable("APPDATA");
    // A relative value is not an application data folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder = QDir::home().filePath(QStringLiteral("AppData/Roaming"));
    }
    // With APPDATA as D:\Roam, "a.ini" gives D:/Roam/VORLIX/a.ini; an absolute fileName comes back
    // without the folder.
    return QDir(QDir(QDir::fromNativeSeparators(folder)).filePath(QStringLiteral("VORLIX")))
        .filePath(fileName);
}

QString userDataFilePath(const QString& fileName) {
    QString folder = qEnvironmentVariable("LOCALAPPDATA");
    // A relative value is not an application data folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder = QDir::home().filePath(QStringLiteral("AppData/Local"));
    }
    return QDir(QDir(QDir::fromNativeSeparators(folder)).filePath(QStringLiteral("VORLIX")))
        .filePath(fileName);
}

QString userName() {
    wchar_t name[257];
    DWORD size = sizeof name / sizeof name[0];
    if (::GetUserNameW(name, &size) && size > 0) {
        // On success size counts the closing null too: "anna" gives 5, so 4 characters are taken.
        return QString::fromWCharArray(name, static_cast<int>(size - 1));
    }
    return qEnvironmentVariable("USERNAME");
}

QStringList programDataFolders() {
    return {QCoreApplication::applicationDirPath()};
}

}  // namespace platform
