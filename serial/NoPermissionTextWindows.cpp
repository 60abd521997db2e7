/*
 * Words the refusal of a port on Windows, where the advice is the same whatever the device.
 */
#include "NoPermissionText.h"

namespace serial {

QString noPermissionText(const QString& where, const QString& device) {
    (void)device;
    return QStringLiteral(
               "No permission for %1: Windows refuses this user the port. Ask whoever runs this "
               "PC to allow it.")
        .arg(where);
}

}  // namespace serial
