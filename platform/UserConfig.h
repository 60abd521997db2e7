#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// A settings file of the user's: fileName in the user's configuration folder, the same
// whatever folder a program starts from. On POSIX systems $XDG_CONFIG_HOME, else ~/.config;
// on Windows the VORLIX folder in the user's application data (%APPDATA%\VORLIX).
QString userConfigFilePath(const QString& fileName);

// The folders a program's own data (its help file) is looked for in, first to last. On POSIX
// systems next to the program (the build tree), in the data folder of wherever the program is
// installed (found from the program itself, so any install prefix works), then in the data
// folder it was built for; on Windows next to the program, where the installer puts it.
QStringList programDataFolders();

}  // namespace platform
