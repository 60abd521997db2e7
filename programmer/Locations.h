#pragma once

#include <QString>
#include <QStringList>

// Where RADLOAD's files are, and the names it knows them by.
namespace programmer {

inline const QString kAppTitle = QStringLiteral("RadLoad");
inline const QString kHelpFileName = QStringLiteral("radload.hlp");
inline const QString kIniFileName = QStringLiteral("RADLOAD.INI");
inline const QString kRunRecordFileName = QStringLiteral("radload-runs.csv");

// The settings file: RADLOAD.INI in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config; on Windows %APPDATA%\VORLIX), one per user whatever folder the program starts from.
QString settingsFilePath();
// The run record: the file given (--record), else the one key File of section [Record] of the
// settings file names (a relative name from the settings file's folder), else
// radload-runs.csv in the user's data folder ($XDG_DATA_HOME/vorlix, else
// ~/.local/share/vorlix; on Windows %LOCALAPPDATA%\VORLIX).
QString runRecordPath(const QString& iniFileName, const QString& given = {});
// Where the help file is looked for: next to the program, then (not on Windows) in the
// installed data folder.
QStringList helpSearchDirs();
// The help file as the help engine will find it; empty when it is nowhere.
QString findHelpFile();

}  // namespace programmer
