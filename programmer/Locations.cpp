#include "Locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/UserConfig.h"

namespace programmer {

QString settingsFilePath() {
    return platform::userConfigFilePath(kIniFileName);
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
