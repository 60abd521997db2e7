#pragma once

#include <QString>

namespace platform {

// A settings file of the user's: fileName in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config), the same whatever folder a program starts from.
QString userConfigFilePath(const QString& fileName);

}  // namespace platform
