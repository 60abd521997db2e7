#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// A settings file of the user's: fileName in the user's configuration folder, the same
// whatever folder a program starts from. On POSIX systems $XDG_CONFIG_HOME, else ~/.config;
// on Windows the VORLIX folder in the user's application data (%APPDATA%\VORLIX).
QString userConfigFilePath(const QString& fileName);

// A file the programs keep for the user (a record of their runs): fileName in the VORLIX
// folder of the user's data folder. On POSIX systems $XDG_DATA_HOME/vorlix, else
// ~/.local/share/vorlix; on Windows %LOCALAPPDATA%\VORLIX, which stays on the machine.
QString userDataFilePath(const QString& fileName);

// The name the user logged in with; empty when the system does not say.
QString userName();

// The folders a program's own data (its help file) is looked for in, first to last. On POSIX
// systems next to the program (the build tree), in the data folder of wherever the program is
// installed (found from the program itself, so any install prefix works), then in the data
// folder it was built for; on Windows next to the program, where the installer puts it.
QStringList programDataFolders();

}  // namespace platform
